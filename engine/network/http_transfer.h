// The HTTP transfer table and its records, shared by the table operations
// and the request and response steps.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/network/network.h"

constexpr int kHttpGet = 0;
constexpr int kHttpPost = 1;
constexpr int kHttpHead = 2;
constexpr int kHttpToFile = 0;
constexpr int kHttpToMemory = 1;
constexpr int kHttpRequestMax = 512;  // the longest request (POST at the field sizes) is 445 characters

struct HttpTransfer {
  int kind;
  int state;
  int result;
  int detail;
  int connection;
  int destination;
  FILE* file;
  void** bodyTarget;
  int length;        // from Content-Length, -1 while none was read
  int64_t received;  // body bytes; a body without a length may pass 2^31
  char host[kHttpHostMax + 1];
  char path[kHttpPathMax + 1];
  uint8_t* requestBody;
  int requestBodySize;
  int port;
  // The request as formatted, and how much of it and of the request body
  // went out so far.
  char request[kHttpRequestMax];
  int requestLength;
  int requestSent;
  int requestBodySent;
  int bodyCapacity;  // memory destination: the size of the block
  int headerBytes;   // bytes of the status and header lines taken
  int skippingLine;  // an over-long line is being dropped up to its line feed
};

struct HttpTransferTable {
  HttpTransfer* transfers[kHttpTransferMax];
  int count;
};

HttpTransferTable& HttpTable();

int FreeHttpSlot(int index);
int FinishHttpTransfer(int index, int result, int detail);
int StepHttpGet(int index);
int StepHttpPost(int index);
int StepHttpHead(int index);
