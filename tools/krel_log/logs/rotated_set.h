// The files of a log that logrotate keeps: BASE and, beside it, BASE.1,
// BASE.2.gz ... BASE.N.xz, each number once, plain or with the ending of
// the compressor that made it (.gz, .xz, .zst, and .bz2, which is named so
// that it can be refused by name). Other names beside BASE (BASE.cut,
// BASE-20261222.gz, BASE.1.gz.tmp) are not of the set.
#pragma once

#include <string>
#include <vector>

// Appends the set's files to `paths`, the oldest (the highest number)
// first and BASE last, whether it exists or not. False with the reason in
// `error` when BASE's folder cannot be read or a number is held by two
// files (BASE.1 and BASE.1.gz while logrotate compresses).
bool listRotatedSet(const std::string& base, std::vector<std::string>* paths, std::string* error);
