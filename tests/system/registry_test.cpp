// Registry calls: round trips of strings and numbers, sizes, and key deletion with the program's result codes.
#include <gtest/gtest.h>

#include <cstring>

#include "system/system.h"

namespace {

// Values are written through one handle and read through another opened later, so they have to
// come from the key and not from the first handle.
TEST(Registry, StringAndNumberValuesRoundTrip) {
    const SysHandle key = RegCreate("Software\\Test Vendor\\Game\\Version Info");
    ASSERT_NE(key, 0u);
    EXPECT_EQ(RegSetString(key, "Path", "C:\\Games\\X \"quoted\""), 0);
    EXPECT_EQ(RegSetDword(key, "Language", 7), 0);
    RegClose(key);

    // The same path in other letter cases must open the same key.
    const SysHandle again = RegOpen("SOFTWARE\\test vendor\\GAME\\version info");
    ASSERT_NE(again, 0u);
    uint32_t size = 0;
    EXPECT_EQ(RegQuerySize(again, "Path", &size), 0);
    // The size counts the terminating zero: 19 characters make 20 bytes. A caller can use it
    // directly as a buffer size.
    EXPECT_EQ(size, std::strlen("C:\\Games\\X \"quoted\"") + 1);
    char text[260] = {};
    EXPECT_EQ(RegQuery(again, "Path", text, sizeof text), 0);
    EXPECT_STREQ(text, "C:\\Games\\X \"quoted\"");
    uint32_t number = 0;
    EXPECT_EQ(RegQuerySize(again, "Language", &size), 0);
    // A number is stored as four bytes and is read back through the same RegQuery as text.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQuery(again, "Language", &number, sizeof number), 0);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(RegQuery(again, "Absent", text, sizeof text), SYS_ERR_SYSTEM);
    EXPECT_EQ(RegQuerySize(again, "Absent", &size), SYS_ERR_SYSTEM);
    // A value larger than the buffer is refused rather than cut off.
    EXPECT_EQ(RegQuery(again, "Path", text, 4), SYS_ERR_SYSTEM);
    RegClose(again);
}

TEST(Registry, NullTextWritesOneByteEmptyStringAndNullNameIsRefused) {
    const SysHandle key = RegCreate("Software\\Test Vendor\\Empty");
    ASSERT_NE(key, 0u);
    EXPECT_EQ(RegSetString(key, "Blank", nullptr), 0);
    uint32_t size = 0;
    EXPECT_EQ(RegQuerySize(key, "Blank", &size), 0);
    EXPECT_EQ(size, 1u);
    // Prefilled so that the zero checked below must have been written by RegQuery. The null text
    // was stored as a lone terminator, hence the size of 1.
    char text[4] = "xyz";
    EXPECT_EQ(RegQuery(key, "Blank", text, sizeof text), 0);
    EXPECT_EQ(text[0], 0);
    // A null name is refused with SYS_ERR_ARGUMENT, while a null text above is accepted.
    EXPECT_EQ(RegSetString(key, nullptr, "x"), SYS_ERR_ARGUMENT);
    EXPECT_EQ(RegSetDword(key, nullptr, 1), SYS_ERR_ARGUMENT);
    RegClose(key);
}

TEST(Registry, OpenFailsForMissingKeysAndNullPaths) {
    // Opening doesn't create a missing key; it answers 0, as a null path does.
    EXPECT_EQ(RegOpen("Software\\Nobody\\Here"), 0u);
    EXPECT_EQ(RegOpen(nullptr), 0u);
    EXPECT_EQ(RegCreate(nullptr), 0u);
}

TEST(Registry, DeletesKeysAndSubKeys) {
    const SysHandle parent = RegCreate("Software\\Test Vendor\\Parent");
    ASSERT_NE(parent, 0u);
    const SysHandle child = RegCreate("Software\\Test Vendor\\Parent\\Child");
    ASSERT_NE(child, 0u);
    RegSetDword(child, "x", 1);
    RegClose(child);
    RegCreate("Software\\Test Vendor\\Parent\\Other");

    // Child and Other both exist at this point. RegDeleteKey doesn't remove a tree, so subkeys
    // have to go first.
    EXPECT_EQ(RegDeleteKey("Software\\Test Vendor\\Parent"), SYS_ERR_SYSTEM);  // still has subkeys
    // The subkey is named relative to the open parent handle and matched in any letter case.
    EXPECT_EQ(RegDeleteSubKey(parent, "CHILD"), 0);
    EXPECT_EQ(RegOpen("Software\\Test Vendor\\Parent\\Child"), 0u);
    // The subkey is already gone, so deleting it again fails.
    EXPECT_EQ(RegDeleteSubKey(parent, "Child"), SYS_ERR_SYSTEM);
    // Removes the last subkey by its full path, after which the parent itself can be deleted.
    EXPECT_EQ(RegDeleteKey("Software\\Test Vendor\\Parent\\Other"), 0);
    RegClose(parent);
    EXPECT_EQ(RegDeleteKey("Software\\Test Vendor\\Parent"), 0);
    EXPECT_EQ(RegOpen("Software\\Test Vendor\\Parent"), 0u);
    EXPECT_EQ(RegDeleteKey("Software\\Test Vendor\\Parent"), SYS_ERR_SYSTEM);
}

}  // namespace
