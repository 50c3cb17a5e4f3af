/*
 * Checks a queue of fixed-size records reached through one shared buffer: appending and inserting
 * take the entry from the buffer, and getting copies one back into it. Entries are numbered from
 * 1, and the queue keeps a pointer that a delete acts on, so what a delete does depends on the get
 * before it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "access/record_queue.h"
#include "values/error.h"

namespace cantaro::access {
namespace {

class RecordQueueTest : public ::testing::Test {
 protected:
  void TearDown() override { QueueFree(&queue_); }
  void Put(char c) { std::memset(entry_, c, sizeof entry_); }
  char entry_[4] = {};
  QueueDecl queue_{reinterpret_cast<uint8_t*>(entry_), nullptr, nullptr, sizeof entry_};
};

TEST_F(RecordQueueTest, ReadsOutOfRangePost30AndZeroResetsThePointer) {
  for (char c : {'a', 'b', 'c'}) {
    Put(c);
    QueueAppend(&queue_);
  }
  EXPECT_EQ(QueueCount(&queue_), 3);
  EXPECT_EQ(QueuePointer(&queue_), 3);
  QueueGet(&queue_, 2);
  EXPECT_EQ(values::GetErrorCode(), 0);
  EXPECT_EQ(entry_[0], 'b');
  QueueGet(&queue_, 0);
  EXPECT_EQ(values::GetErrorCode(), 30);
  EXPECT_EQ(QueuePointer(&queue_), 0);
  QueueGet(&queue_, 4);
  EXPECT_EQ(values::GetErrorCode(), 30);
  QueueDelete(&queue_);
  EXPECT_EQ(values::GetErrorCode(), 30);  // pointer 0
}

TEST_F(RecordQueueTest, InsertBeyondTheCountAppendsAndInsideShifts) {
  for (char c : {'a', 'b', 'c'}) {
    Put(c);
    QueueAppend(&queue_);
  }
  Put('z');
  // Position 7 is past the count of 3, so z lands at 4 and the pointer follows it there.
  QueueInsert(&queue_, 7);
  EXPECT_EQ(QueuePointer(&queue_), 4);
  Put('y');
  QueueInsert(&queue_, 2);
  EXPECT_EQ(QueuePointer(&queue_), 2);
  std::string order;
  for (int i = 1; i <= QueueCount(&queue_); ++i) {
    QueueGet(&queue_, i);
    order += entry_[0];
  }
  EXPECT_EQ(order, "aybcz");
  QueueGet(&queue_, 3);
  QueueDelete(&queue_);
  EXPECT_EQ(values::GetErrorCode(), 0);
  EXPECT_EQ(QueueCount(&queue_), 4);
  // Three appends, two inserts and one delete make 6; the gets in between do not count.
  EXPECT_EQ(QueueChanges(&queue_), 6u);
  QueueFree(&queue_);
  EXPECT_EQ(QueueCount(&queue_), 0);
}

}  // namespace
}  // namespace cantaro::access
