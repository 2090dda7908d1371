/*
 * floor: the least work that reads an event log and walks every record.
 *
 * read() in blocks of 1 MiB, each record's five-byte header looked at and
 * its payload stepped over, the duration of every record that has one
 * summed and the records counted. No clock, no slots, no nodes: its time on
 * a log is the lower bound for any one-thread reader of that log on the
 * machine at hand. bench/run times it beside krel held to one processor.
 *
 *   cc -O2 -o floor bench/floor.c && ./floor LOG
 *
 * Prints "records=N seconds=S bytes=B" and exits 0 for a whole log, 3 when
 * the last record is cut (the records before it counted), 1 when the log
 * cannot be read, 2 for usage. The record layout is docs/log-format.md's.
 */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 1 << 20, kHeader = 5, kLongest = kHeader + 56 };

/* Payload bytes and the duration's place in it, by type. */
static uint8_t payloadOf[256];
static uint8_t durationAt[256];
static uint32_t durationMask[256];

static void setUpTypes(void) {
  for (int type = 0; type < 256; ++type) {
    payloadOf[type] = 4;
    durationAt[type] = 0;
    durationMask[type] = 0xFFFFFFFFu;
  }
  payloadOf[5] = payloadOf[6] = 56; /* sessions: duration at offset 11 */
  durationAt[5] = durationAt[6] = 11;
  payloadOf[7] = 0; /* Mark */
  durationMask[7] = 0;
  payloadOf[254] = 1; /* ByteMark */
  durationMask[254] = 0;
}

static uint32_t le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor LOG\n");
    return 2;
  }
  setUpTypes();
  const int fd = open(argv[1], O_RDONLY);
  uint8_t* buffer = malloc(kBlock + kLongest);
  if (fd < 0 || buffer == NULL) {
    fprintf(stderr, "floor: %s: %s\n", argv[1], strerror(errno));
    return 1;
  }
  uint64_t records = 0, seconds = 0, bytes = 0;
  size_t held = 0; /* the unwalked rest of the last block, at buffer[0] */
  int status = 0;
  for (;;) {
    ssize_t got;
    do got = read(fd, buffer + held, kBlock); while (got < 0 && errno == EINTR);
    if (got < 0) {
      fprintf(stderr, "floor: %s: %s\n", argv[1], strerror(errno));
      status = 1;
      break;
    }
    const uint8_t* p = buffer;
    const uint8_t* end = buffer + held + (size_t)got;
    /* While a longest record fits, no bound is checked inside one. */
    while (end - p >= kLongest) {
      const uint8_t type = p[4];
      seconds += le32(p + kHeader + durationAt[type]) & durationMask[type];
      ++records;
      p += kHeader + payloadOf[type];
    }
    while (end - p >= kHeader && end - p >= kHeader + payloadOf[p[4]]) {
      const uint8_t type = p[4];
      if (payloadOf[type] >= 4) seconds += le32(p + kHeader + durationAt[type]) & durationMask[type];
      ++records;
      p += kHeader + payloadOf[type];
    }
    held = (size_t)(end - p);
    bytes += (uint64_t)(p - buffer);
    if (got == 0) {
      if (held > 0) status = 3;
      bytes += held;
      break;
    }
    memmove(buffer, p, held);
  }
  close(fd);
  free(buffer);
  printf("records=%llu seconds=%llu bytes=%llu\n", (unsigned long long)records,
         (unsigned long long)seconds, (unsigned long long)bytes);
  return status;
}
