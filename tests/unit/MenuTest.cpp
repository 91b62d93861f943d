// Menu navigation and activation from the fresh-press keys, the wrap-around
// of the selection, and the overlay it draws.
#include "app/Menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "app/InputState.h"
#include "assets/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"

namespace {

namespace vk {
constexpr int Enter = 0x0D, Up = 0x26, Down = 0x28, S = 0x53, W = 0x57;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
    inputState = new InputState(&os);
    std::vector<MenuButton> entries;
    for (const char* label : {"Resume", "New Game", "Quit"})
      entries.push_back({[this, label] { activated.push_back({label, menu->playing}); }, label});
    menu = std::make_unique<Menu>(entries, "Pause");
  }
  void TearDown() override {
    menu.reset();
    delete inputState;
    inputState = nullptr;
    manager.reset();
  }
  // One frame with exactly these keys held.
  void Frame(std::set<int> keys) {
    os.heldKeys = std::move(keys);
    inputState->Poll();
    menu->Update(1 / 60.0f);
  }

  FakeOs os;
  RecordingGpu gpu;
  std::unique_ptr<ResourceManager> manager;
  std::unique_ptr<Menu> menu;
  // Label of each action run, with the playing flag it saw.
  std::vector<std::pair<std::string, bool>> activated;
};

TEST_F(MenuTest, StartsWithTheFirstEntrySelectedAndHidden) {
  EXPECT_EQ(menu->title, "Pause");
  EXPECT_EQ(menu->selected, 0);
  EXPECT_FALSE(menu->playing);
  EXPECT_EQ(menu->mesh, nullptr);
  EXPECT_EQ(menu->material, nullptr);
  EXPECT_EQ(menu->scale, (Float3{0, 0, 0}));
}

TEST_F(MenuTest, OneFreshKeyPerFrameMovesOrActivatesWithWrapAround) {
  const struct {
    int start;
    std::set<int> keys;
    int selected;
    const char* activates;  // null: nothing runs
  } cases[] = {
      {0, {vk::Up}, 2, nullptr},          {2, {vk::Down}, 0, nullptr},
      {1, {vk::W}, 0, nullptr},           {1, {vk::S}, 2, nullptr},
      {1, {vk::W, vk::S}, 0, nullptr},    {0, {vk::Up, vk::Enter}, 2, nullptr},
      {2, {vk::Down, vk::Enter}, 0, nullptr}, {1, {vk::Enter}, 1, "New Game"},
      {1, {}, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", expect " << c.selected);
    Frame({});
    menu->selected = c.start;
    menu->playing = false;
    activated.clear();
    Frame(c.keys);
    EXPECT_EQ(menu->selected, c.selected);
    EXPECT_EQ(menu->playing, c.activates != nullptr);
    if (c.activates) {
      // The action already sees the menu closed.
      EXPECT_EQ(activated, (std::vector<std::pair<std::string, bool>>{{c.activates, true}}));
    } else {
      EXPECT_TRUE(activated.empty());
    }
  }
}

TEST_F(MenuTest, HoldingAKeyMovesOnceUntilEveryKeyIsReleased) {
  for (int i = 0; i < 4; ++i) Frame({vk::Down});
  EXPECT_EQ(menu->selected, 1);
  Frame({vk::Down, vk::Enter});
  EXPECT_TRUE(activated.empty());
  Frame({});
  Frame({vk::Down});
  EXPECT_EQ(menu->selected, 2);
}

TEST_F(MenuTest, AnOutOfRangeSelectionWrapsIntoTheList) {
  menu->selected = 7;
  Frame({});
  EXPECT_EQ(menu->selected, 1);
  menu->selected = -5;
  Frame({});
  EXPECT_EQ(menu->selected, 2);
}

TEST_F(MenuTest, AnEmptyEntryListIgnoresTheKeys) {
  menu->entries.clear();
  Frame({vk::Enter});
  Frame({});
  Frame({vk::Down});
  EXPECT_EQ(menu->selected, 0);
  EXPECT_FALSE(menu->playing);
}

}  // namespace
