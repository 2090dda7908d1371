// The statistics page's style sheet and the script that sorts its node
// table, written inline into the page (html_page.h): the class names they
// use are those of the page's sections (html_sections.h) and charts
// (html_charts.h).
#pragma once

extern const char kPageStyle[];   // CSS, ends with a line feed
extern const char kPageScript[];  // JavaScript, ends with a line feed
