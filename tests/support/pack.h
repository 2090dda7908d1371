// Packing bytes as logrotate's compressors do, through the libraries that
// krel-log cat unpacks with: the tests make their gzip, xz and zstd files
// without the programs.
#pragma once

#include <string>

// One gzip member (RFC 1952), one xz stream, one zstd frame of `bytes`.
std::string gzipOf(const std::string& bytes);
std::string xzOf(const std::string& bytes);
std::string zstdOf(const std::string& bytes);
