#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The process around the program's X connection: its standard streams, its
// signals, the lines it writes and the clock.

// Before anything else: standard streams that are closed get /dev/null (else
// the X connection takes their number, and a line on standard error goes
// into the X stream); a write to a dead pipe or past the file size limit
// is an error, not a death; SIGTERM, SIGINT and SIGHUP end the program at
// once with 0, wherever it is (an ignored SIGINT or SIGHUP, as under nohup,
// stays ignored). `title` begins the program's lines.
// (From before the program's entry, where the C++ runtime cannot even make
// an exception, memory refused from the very first allocation on, the
// program ends with the out-of-memory line and 1.)
void PrepareProcess(const std::string& title);

// The program's title, as PrepareProcess was given it.
const std::string& ProgramTitleOfLines();

// Where the program's lines go: standard error, or, where standard error
// could not be given back after connecting, its copy.
int LinesFd();
void SetLinesFd(int fd);

// One line on standard error, the program's title first: "TITLE: TEXT".
// Made without allocating.
void Report(std::string_view text);

// Milliseconds of the monotonic clock.
std::uint64_t NowMs();
