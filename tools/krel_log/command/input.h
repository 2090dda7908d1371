// The files that krel-log commands read by name (dump's LOG, compose's
// TEXT). A device is refused before it is opened: reading one may never
// end (/dev/zero) or may change it (a tape rewinds when it is opened). A
// FIFO is read as a pipe is: its opening waits until a writer opens it,
// and the reading ends when the last writer closes it. Standard input
// ("-") is read as it was given.
#pragma once

// Returns false, after "krel-log CMD: will not read PATH: it is a character
// device" (or a block device) on standard error, when PATH, or what a link
// there points to, is a device. Any other PATH, also one that does not
// exist, is for the opening to judge.
bool mayReadInput(const char* command, const char* path);
