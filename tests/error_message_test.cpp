#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "toolkit/error_message.h"

TEST(ErrorMessage, WhatTheErrorBoxSays) {
  EXPECT_STREQ(ErrorMessage(std::make_exception_ptr(std::bad_alloc())), "Out of memory");
  EXPECT_STREQ(ErrorMessage(std::make_exception_ptr(std::runtime_error("Not enough timers available"))),
            "Not enough timers available");
  EXPECT_STREQ(ErrorMessage(std::make_exception_ptr(42)), "Unknown error");
  // No error at all (the runtime lost it): said so, never rethrown.
  EXPECT_STREQ(ErrorMessage(std::exception_ptr()), "Unknown error");
}
