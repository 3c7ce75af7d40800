// The reference a copy stores instead of its data: what reads back, and the
// damaged fields that are refused.
#include "installer/DataReference.h"

#include <gtest/gtest.h>

#include "installer/PayloadFormat.h"

namespace sea {
namespace {

TEST(DataReference, RoundTripAndRefusals) {
  const DataReference good{3, 70000, 0xDEADBEEFu};
  const lk::String field = WriteDataReference(good);
  ASSERT_EQ(field.Length(), kDataReferenceSize);
  DataReference read;
  ASSERT_EQ(ReadDataReference(field.Bytes(), field.Length(), 4, read), kCorruptNone);
  EXPECT_EQ(read.Entry, 3);
  EXPECT_EQ(read.Size, 70000);
  EXPECT_EQ(read.Checksum, 0xDEADBEEFu);

  const struct {
    DataReference reference;
    int32_t index;   // the index of the copy
    int32_t length;  // of the field given to the reader
  } bad[] = {
      {{4, 10, 0}, 4, 12},                   // refers to itself
      {{5, 10, 0}, 4, 12},                   // to a later entry
      {{-1, 10, 0}, 4, 12},                  // a negative index reads as a huge one
      {{0, kEntrySizeLimit + 1, 0}, 4, 12},  // larger than any entry
      {{0, -1, 0}, 4, 12},
      {{0, 10, 0}, 0, 12},                   // the first entry cannot be a copy
      {{0, 10, 0}, 4, 11},                   // the field is cut short
  };
  for (const auto& b : bad) {
    lk::String bytes = WriteDataReference(b.reference);
    bytes.AppendByte(0);  // room for a longer field than the reader is told
    EXPECT_EQ(ReadDataReference(bytes.Bytes(), b.length, b.index, read), kCorruptEntryTruncated)
        << b.reference.Entry << " " << b.reference.Size << " " << b.index << " " << b.length;
  }
  lk::String longer = WriteDataReference(good);
  longer.AppendByte(0);
  EXPECT_EQ(ReadDataReference(longer.Bytes(), longer.Length(), 4, read), kCorruptEntryTruncated);
  EXPECT_EQ(ReadDataReference(nullptr, 12, 4, read), kCorruptEntryTruncated);
  // A largest legal entry still reads.
  const lk::String largest = WriteDataReference(DataReference{0, kEntrySizeLimit, 0});
  EXPECT_EQ(ReadDataReference(largest.Bytes(), largest.Length(), 1, read), kCorruptNone);
}

}  // namespace
}  // namespace sea
