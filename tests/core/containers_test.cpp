/*
 * Checks the containers, the fatal-error path and the random generator against exact results such
 * as element order, capacity, offset and message text. FatalTextOf makes fatal errors testable:
 * its exit hook jumps back with longjmp and its display hook stores the text. The hooks share
 * state through globals, so calls to the helper must not be nested.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

#include "core/Array.h"
#include "core/Fatal.h"
#include "core/HashTable.h"
#include "core/List.h"
#include "core/Vector.h"

namespace lk {
namespace {

std::jmp_buf g_jump;
// Global because the display hook gets no context; it also keeps its value across longjmp, unlike
// some changed locals.
std::string g_text;
int g_handlerCalls = 0;
void JumpOut(int) { std::longjmp(g_jump, 1); }
void Record(const char* text) { g_text = text; }

// Runs body and returns the fatal text it produced ("" when none).
template <typename F>
std::string FatalTextOf(F body) {
  g_text.clear();
  SetFatalExitForTesting(JumpOut);
  SetFatalDisplay(Record);
  // setjmp gives 0 on the direct pass and 1 when JumpOut comes back, so body runs once and the
  // clean-up follows either way.
  if (setjmp(g_jump) == 0) body();
  // Without this the next fatal error would count as nested in the last one and never reach the
  // display.
  ResetFatalGuardForTesting();
  SetFatalDisplay(nullptr);
  SetFatalExitForTesting(nullptr);
  return g_text;
}

TEST(Vector, GrowthFollowsReserveAndInsertRules) {
  Vector<int> v;
  // Each growth goes to the new count * 3 / 2, rounded down: 2 gives 3, 4 gives 6, 7 gives 10, and
  // the eleventh element below gives 16.
  int expectedCapacity[] = {1, 3, 3, 6, 6, 6, 10, 10, 10, 10};
  for (int i = 0; i < 10; ++i) {
    v.Add(i);
    EXPECT_EQ(v.Capacity(), expectedCapacity[i]) << i;
  }
  EXPECT_EQ(v.Offset(), 0);
  v.Add(10);
  EXPECT_EQ(v.Capacity(), 16);
  EXPECT_EQ(v.Offset(), 2);
  v.Insert(0, new int(-1));  // offset 2 is not > (16-11)/2: the tail moves back
  EXPECT_EQ(v.Offset(), 2);
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[11], 10);
  Vector<int> w;
  for (int i = 0; i < 11; ++i) w.Add(i);
  w.RemoveAt(0);  // removal from the front frees a front slot: offset 3
  // Brings the count back to 11, so the limit is again 2, but the offset is now 3.
  w.Add(11);
  EXPECT_EQ(w.Offset(), 3);
  w.Insert(0, new int(-1));  // 3 > (16-11)/2: uses a front slot
  EXPECT_EQ(w.Offset(), 2);
  EXPECT_EQ(w[0], -1);
  EXPECT_EQ(w[1], 1);
}

TEST(Vector, ElementPointersStayValid) {
  Vector<String> v;
  String* first = v.Add(String("first"));
  for (int i = 0; i < 100; ++i) v.Insert(0, new String("x"));
  EXPECT_EQ(first, &v[100]);
  EXPECT_TRUE(*first == "first");
}

TEST(Vector, RotateSwapMove) {
  auto make = [] {
    Vector<int> v;
    for (int i = 0; i < 5; ++i) v.Add(i);
    return v;
  };
  Vector<int> a = make();
  // Steps count modulo the size: 7 on five elements is 2, giving 2 3 4 0 1.
  EXPECT_TRUE(a.RotateLeft(7));
  EXPECT_EQ(a[0], 2);
  EXPECT_EQ(a.Capacity(), 7);
  EXPECT_EQ(a.Offset(), 1);
  Vector<int> b = make();
  EXPECT_TRUE(b.RotateRight(7));
  EXPECT_EQ(b[0], 3);
  // Five steps on five elements change nothing, which is reported as false.
  EXPECT_FALSE(b.RotateLeft(5));
  EXPECT_FALSE(b.Swap(1, 1));
  EXPECT_FALSE(b.Swap(0, 5));
  EXPECT_TRUE(b.Move(0, 4));
  EXPECT_EQ(b[4], 3);
  b.Sort([](const int& x, const int& y) { return x - y; });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i], i);
  Vector<int> c(b);
  EXPECT_EQ(c.Capacity(), 7);
  EXPECT_EQ(c.Offset(), 1);
}

TEST(Vector, OutOfRangeIsFatalWithBoundsText) {
  Vector<String> v;
  EXPECT_EQ(FatalTextOf([&] { (void)v[0]; }), "Vector<String>[0]\r\nmax_index = -1");
  v.Add(String("a"));
  EXPECT_EQ(FatalTextOf([&] { (void)v[-1]; }), "Vector<String>[-1]\r\nmax_index = 0");
  EXPECT_EQ(FatalTextOf([&] { (void)v[1]; }), "Vector<String>[1]\r\nmax_index = 0");
  EXPECT_EQ(v.TryAt(1), nullptr);
  Array<int> a(2);
  // Array reports its errors under the name Vector.
  EXPECT_EQ(FatalTextOf([&] { (void)a[2]; }), "Vector<int>[2]\r\nmax_index = 1");
}

TEST(Array, ResizeRemoveRangeMoveRotate) {
  Array<int> a(5);
  for (int i = 0; i < 5; ++i) a[i] = i;
  a.RemoveRange(1, 2);
  ASSERT_EQ(a.Count(), 3);
  EXPECT_EQ(a[1], 3);
  a.Resize(4);
  EXPECT_EQ(a[3], 0);
  EXPECT_TRUE(a.Move(0, 2));
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(a[2], 0);
  EXPECT_TRUE(a.RotateLeft(1));
  EXPECT_EQ(a[0], 4);
  a.RemoveRange(-5, 50);
  EXPECT_EQ(a.Count(), 0);
}

TEST(Array, SortSwapAndTryAt) {
  struct Pair {
    int key = 0;
    int order = 0;
  };
  Array<Pair> a(5);
  const int keys[] = {3, 1, 3, 0, 1};
  for (int i = 0; i < 5; ++i) a[i] = Pair{keys[i], i};
  a.Sort([](const Pair& x, const Pair& y) { return x.key - y.key; });
  std::string seen;
  for (const Pair& p : a) seen += std::to_string(p.key) + "/" + std::to_string(p.order) + " ";
  EXPECT_EQ(seen, "0/3 1/1 1/4 3/0 3/2 ");  // equal keys keep their order
  EXPECT_TRUE(a.Swap(0, 4));
  EXPECT_EQ(a[0].key, 3);
  EXPECT_FALSE(a.Swap(2, 2));
  EXPECT_FALSE(a.Swap(-1, 2));
  EXPECT_EQ(a.TryAt(5), nullptr);
  EXPECT_EQ(a.TryAt(-1), nullptr);
  EXPECT_EQ(a.TryAt(4)->key, 0);

  Array<String> texts(1);
  texts[0] = "first";
  // Growing may move the storage the argument refers to, so its value must outlast that. AppendAll
  // must likewise stop at the old count: 2 elements become 4.
  texts.Add(texts[0]);  // an element of the array itself
  texts.AppendAll(texts);
  ASSERT_EQ(texts.Count(), 4);
  for (const String& t : texts) EXPECT_TRUE(t == "first");
}

TEST(List, RemoveDuringIterationAndNearerEnd) {
  List<int> l;
  for (int i = 0; i < 6; ++i) l.AddBack(i);
  l.AddFront(-1);
  List<int>::Cursor c;
  std::string seen;
  for (int* v = l.First(c); v; v = l.Next(c)) {
    seen += std::to_string(*v) + ",";
    // Next must still reach the following element after the current one is gone. -1 % 2 is -1 in
    // C++, so -1 stays along with 1, 3 and 5.
    if (*v % 2 == 0) l.Remove(c.current);
  }
  EXPECT_EQ(seen, "-1,0,1,2,3,4,5,");
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.At(3), 5);
  EXPECT_EQ(l.At(0), -1);
  std::string back;
  for (int* v = l.Last(c); v; v = l.Previous(c)) back += std::to_string(*v);
  EXPECT_EQ(back, "531-1");
}

TEST(HashTable, ConstructionOrderAndRehash) {
  HashTable<int, int> t(100);
  EXPECT_EQ(t.BucketCount(), 126);
  // Four entries per bucket, enough for Rehash without an argument to grow the table.
  for (int i = 0; i < 504; ++i) t.Set(i, i);
  t.Rehash();
  EXPECT_EQ(t.BucketCount(), 806);
  t.Rehash();  // no longer overloaded
  EXPECT_EQ(t.BucketCount(), 806);
  for (int i = 0; i < 504; ++i) ASSERT_EQ(*t.Get(i), i);

  // The template names the value type first, while Set takes the key first.
  HashTable<int, String> s(4);
  EXPECT_TRUE(s.Set(String("b"), 1));
  EXPECT_TRUE(s.Set(String("a"), 2));
  EXPECT_TRUE(s.Set(String("c"), 3));
  EXPECT_FALSE(s.Set(String("b"), 9));  // overwrite keeps its place
  std::string order;
  for (auto* e = s.Oldest(); e; e = e->newer) order += std::string(e->key.c_str()) + std::to_string(e->value);
  EXPECT_EQ(order, "b9a2c3");
  s.Rehash(50);
  order.clear();
  for (auto* e = s.Oldest(); e; e = e->newer) order += e->key.c_str();
  EXPECT_EQ(order, "bac");
  EXPECT_TRUE(s.Remove(String("a")));
  EXPECT_FALSE(s.Contains(String("a")));
  EXPECT_EQ(s.Count(), 2);
}

void ReentrantHandler(const char*) {
  ++g_handlerCalls;
  Fatal("second");
}

TEST(Fatal, SecondFatalInsideHandlerExitsWithoutRerunningHandlers) {
  g_handlerCalls = 0;
  RegisterFatalHandler(ReentrantHandler);
  std::string text = FatalTextOf([] { Fatal("first"); });
  EXPECT_EQ(g_handlerCalls, 1);
  EXPECT_EQ(text, "");  // the display is never reached
  // A text is expected, so ReentrantHandler must not run again for this error.
  EXPECT_EQ(FatalTextOf([] { InternalFatal(kModuleSea, 12); }), "Internal Fatal Error\r\nModule: Sea\r\nLine: 12");
}

TEST(Random, LibraryGenerator) {
  Random r(0);
  EXPECT_EQ(r.Next15(), (2531011u >> 16) & 0x7FFF);
  Random a(7), b(7);
  // hi is drawn before lo, the order Next31 must follow. Of hi just the lowest bit survives: the
  // shift makes it bit 30, and the mask drops bit 31.
  int32_t hi = a.Next15(), lo = a.Next30();
  EXPECT_EQ(b.Next31(), static_cast<int32_t>(((static_cast<uint32_t>(hi) << 30) | static_cast<uint32_t>(lo)) & 0x7FFFFFFF));
  EXPECT_EQ(r.Below(1), 0);
}

}  // namespace
}  // namespace lk
