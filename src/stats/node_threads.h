// Threads that each count one share of the nodes from the lists the
// counting thread leaves in a BlockRing: for each entry the sums of its
// event and, for a session, its node (countInShare), in the share's own
// run state. The NodeShares are read only by their own thread until it
// has been joined.
#pragma once

#include <pthread.h>

#include <vector>

#include "log/block_ring.h"
#include "stats/node_shares.h"

struct NodeThreads {
  // What thread i works on; read by it, written before it starts.
  struct Work {
    BlockRing* ring = nullptr;
    int share = 0;
    NodeShare* counts = nullptr;
  };
  Work work[kMaxNodeThreads];
  pthread_t threads[kMaxNodeThreads] = {};
  int started = 0;
};

// Starts one thread per share (at most kMaxNodeThreads), share i on the
// ring's lists of share i. False when not all could be started; those that
// were then end once the ring is halted (joinNodeThreads).
bool startNodeThreads(NodeThreads& threads, BlockRing* ring, std::vector<NodeShare>& shares);

// Waits for the threads to end: once the lists have ended and they have
// counted every list, or once the ring is halted.
void joinNodeThreads(NodeThreads& threads);
