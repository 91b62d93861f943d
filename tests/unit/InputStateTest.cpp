// Key polling order, the fresh-press rule and the wheel decay.
#include <gtest/gtest.h>

#include <vector>

#include "app/InputState.h"
#include "platform/FakeOs.h"

namespace {

class InputStateTest : public ::testing::Test {
 protected:
  // Replaces the whole set of held keys instead of adding to it, so Frame({}) releases everything.
  void Frame(std::set<int> held) {
    os.heldKeys = std::move(held);
    input.Poll();
  }

  // Declared before input, which is given its address: members are built in this order and
  // destroyed in reverse.
  FakeOs os;
  InputState input{&os};
};

TEST_F(InputStateTest, EveryVirtualKeyHeldGivesAllIdsInScanOrder) {
  for (int vk = 0; vk < 256; ++vk) os.heldKeys.insert(vk);
  input.Poll();
  // The ids do not follow the virtual-key order: the digit 0 is scanned first but has id 35, after
  // the 26 to 34 of the digits 1 to 9.
  std::vector<KeyId> expected = {35};                          // 0
  for (KeyId id = 26; id <= 34; ++id) expected.push_back(id);  // 1-9
  for (KeyId id = 0; id <= 25; ++id) expected.push_back(id);   // A-Z
  for (KeyId id = 58; id <= 69; ++id) expected.push_back(id);  // F1-F12
  for (KeyId id : {39, 38, 43, 44, 45, 46, 47, 48, 40, 41, 49, 36, 50,
                   51, 37, 52, 53, 54, 42, 55, 56, 57, 73, 74, 71, 72})
    expected.push_back(id);
  // Comparing whole vectors checks the order and also that no key is reported twice.
  EXPECT_EQ(input.keys, expected);
  // Stays 1 with 74 ids reported, so it is a flag and not a count.
  EXPECT_EQ(input.anyKeyDown, 1);
}

TEST_F(InputStateTest, VirtualKeysMapToGameIds) {
  struct Case {
    int virtualKey;
    KeyId id;
  };
  const Case cases[] = {
      {'W', Key::W},      {'A', Key::A},       {'S', Key::S},     {'D', Key::D},
      {0x26, Key::Up},    {0x28, Key::Down},   {0x25, Key::Left}, {0x27, Key::Right},
      {0x0D, Key::Enter}, {0x1B, Key::Escape}, {0x70, Key::F1},   {0x74, Key::F5},
      {0x11, 40},         {0x12, 41},          {0xA0, 56},        {0xA1, 57},
      {0x30, 35},         {0x39, 34},          {0x14, 37},        {0x5C, 55}};
  for (const Case& c : cases) {
    // Each frame holds a single key, so the list must also have dropped the key of the frame
    // before.
    Frame({c.virtualKey});
    EXPECT_EQ(input.keys, std::vector<KeyId>{c.id}) << "virtual key " << c.virtualKey;
  }
  // Held keys that have no id are left out of the list altogether.
  Frame({0x10, 0xA2, 0xA4, 0x5D, 0x7C});  // generic Shift, left Control, left Alt, Apps, F13
  EXPECT_TRUE(input.keys.empty());
}

TEST_F(InputStateTest, FreshPressNeedsAFrameWithNoKeyHeld) {
  struct Step {
    std::set<int> held;
    bool wHeld, wPressed, enterPressed;
  };
  // The steps build on each other. A key counts as pressed only if the frame before had no key
  // held at all, so Enter, joining Space in step 5, is still not pressed in step 6 when Space is
  // gone. The empty step 7 is what makes both keys fresh in step 8.
  const Step steps[] = {
      {{}, false, false, false},          {{}, false, false, false},
      {{'W'}, true, true, false},          // first frame of W
      {{'W'}, true, false, false},         // still held: no new press
      {{' '}, false, false, false},        // Space replaces W without a gap
      {{' ', 0x0D}, false, false, false},  // Enter while Space is held
      {{0x0D}, false, false, false},       // Space released, Enter still held
      {{}, false, false, false},           // every key released
      {{'W', 0x0D}, true, true, true},     // both fresh on the same frame
  };
  int frame = 0;
  for (const Step& step : steps) {
    Frame(step.held);
    EXPECT_EQ(input.IsKeyHeld(Key::W), step.wHeld) << "frame " << frame;
    EXPECT_EQ(input.IsKeyPressed(Key::W), step.wPressed) << "frame " << frame;
    EXPECT_EQ(input.IsKeyPressed(Key::Enter), step.enterPressed) << "frame " << frame;
    ++frame;
  }
}

TEST_F(InputStateTest, WheelStepsAndDecay) {
  struct Case {
    int16_t start;
    std::vector<int16_t> deltas;
    int polls;
    int16_t expected;
  };
  // A delta of 120 adds 10 and fractions are dropped toward zero, so 119 adds 9 and both 5 and -11
  // add nothing. Each poll moves the amount toward zero, by 1 for small values and by 6 at 1000,
  // and it stops at zero without changing sign.
  const Case cases[] = {
      {0, {120}, 0, 10},    {0, {120}, 1, 9},         {0, {120}, 10, 0}, {0, {-120}, 1, -9},
      {0, {-240}, 0, -20},  {0, {119}, 0, 9},         {0, {5}, 0, 0},    {0, {-11}, 0, 0},
      {1, {}, 1, 0},        {-1, {}, 1, 0},           {166, {}, 1, 165}, {1000, {}, 1, 994},
      {-1000, {}, 1, -994}, {32767, {12}, 0, -32768},  // wraps in 16 bits
  };
  for (const Case& c : cases) {
    // Overwrites what the previous case left behind, since all cases share one input object.
    input.wheelAmount = c.start;
    for (int16_t delta : c.deltas) input.AddWheelDelta(delta);
    for (int i = 0; i < c.polls; ++i) input.Poll();
    EXPECT_EQ(input.wheelAmount, c.expected) << "start " << c.start << ", polls " << c.polls;
  }
}

}  // namespace
