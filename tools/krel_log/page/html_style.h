// The statistics page's style sheet and script, written inline into the
// page (html_page.h) from page_style.css and page_script.js, which the
// build embeds with the SHA-256 of each (cmake/page_text.cmake): the page's
// content security policy lets the browser apply and run those two texts
// and nothing else. The class names they use are those of the page's
// sections (html_sections.h) and charts (html_charts.h).
//
// The style: colours keep their meaning for colour-blind readers (the
// Okabe-Ito palette, grey for External); every second series in the stack
// is also hatched, and the time lines tell their cells apart by place and
// height. No element of the page carries a style attribute.
//
// The script names the states of a time line's cells and shows a chart's
// value where it is focused or tapped; sorts the list of all nodes by the
// clicked column (addresses by their four numbers, times and sizes by
// their value), each cell's key read once; and narrows the list to the
// nodes of an address pattern as an operator types it. The page works
// without it.
#pragma once

extern const char kPageStyle[];       // CSS, ends with a line feed
extern const char kPageStyleHash[];   // "sha256-" and the base64 of its digest
extern const char kPageScript[];      // JavaScript, ends with a line feed
extern const char kPageScriptHash[];  // "sha256-" and the base64 of its digest
// The style sheet's hour grids: main of class "hours-N", N from 1 to this.
extern const int kStyleMostHours;
