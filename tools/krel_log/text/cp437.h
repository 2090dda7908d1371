// Code page 437, the character set of the station's texts, in UTF-8.
#pragma once

#include <cstdint>

// The UTF-8 form of the character that `byte` stands for in code page 437:
// the byte itself below 0x80, two or three bytes above (0xB0 is U+2591
// light shade, 0xFF U+00A0 no-break space). Returns a static text.
const char* cp437ToUtf8(uint8_t byte);
