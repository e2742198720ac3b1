// The product key table, the packed version date, and the "Version Info" record read and written through the
// module's one record.
#include <cstring>

#include "engine/engine_fixture.h"

using namespace enginetest;

namespace {

class VersionInfoTest : public EngineTest {
  protected:
    // The module's record outlives a test, so it is closed here even when an ASSERT has left the
    // body early, and before the base class takes down its set-up. The first test relies on this
    // for its second VI_Open; after the others it is a repeated close.
    void TearDown() override {
        VI_Close();
        EngineTest::TearDown();
    }
};

TEST(ProductKeyTable, EveryMainVersionLineHasItsKey) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "SOFTWARE\\Quorvant\\Selvaran"},
        {1, "SOFTWARE\\Quorvant\\Selvaran Demo"},
        {2, "SOFTWARE\\Quorvant\\Selvaran preview"},
        {3, "SOFTWARE\\Quorvant\\Selvaran - unknown version"},
        {4, "SOFTWARE\\Quorvant\\Selvaran SP Demo"},
        {5, "SOFTWARE\\Quorvant\\Selvaran - unknown version"},
        {-1, "SOFTWARE\\Quorvant\\Selvaran - unknown version"},
    };
    for (const auto& [line, key] : cases) EXPECT_STREQ(ProductKey(line), key) << line;
}

// The first argument plus 98 fills the low 8 bits, the second the next 4 and the third 5 bits from
// bit 12. For 3, 4, 27 that is 0x65 + 0x400 + 0x1B000 = 0x1B465.
TEST(PackedDate, FieldsWrapIntoTheirBits) {
    EXPECT_EQ(PackVersionDate(3, 4, 27), 0x1B465u);
    EXPECT_EQ(PackVersionDate(158, 20, 40), 0x8400u);  // 256 -> 0, 20 -> 4, 40 -> 8
    EXPECT_EQ(PackVersionDate(0, 0, 0), 98u);
}

TEST_F(VersionInfoTest, SetRecordIsWrittenAtCloseAndReadBack) {
    // Values left under this key could make the check for the absent patch name fail.
    RegDeleteTree("SOFTWARE\\Quorvant\\Selvaran");
    VI_Open("SOFTWARE\\Quorvant\\Selvaran\\");  // a trailing backslash gives a single one before "Version Info"
    char mainName[] = "Gold \"Edition\"";
    VersionInfo record = {mainName, 7, 0x1B465, nullptr, 0, 0, 2, 0x316, 5};
    ASSERT_EQ(VI_Set(&record), 1);
    mainName[0] = 'X';  // the module keeps its own copy
    VI_Close();

    const SysHandle key = RegOpen("SOFTWARE\\Quorvant\\Selvaran\\Version Info");
    ASSERT_NE(key, 0u);
    uint32_t size = 0;
    EXPECT_NE(RegQuerySize(key, "Patch version name", &size), 0);  // absent text: not written
    uint32_t number = 0;
    // Read directly from the registry, so that a mistake shared by VI_Set and VI_Get cannot hide.
    EXPECT_EQ(RegQuery(key, "Main version time", &number, 4), 0);
    EXPECT_EQ(number, 0x1B465u);
    RegClose(key);

    VI_Open("SOFTWARE\\Quorvant\\Selvaran");
    VersionInfo read = {};
    ASSERT_EQ(VI_Get(&read), 1);
    EXPECT_STREQ(read.mainVersionName, "Gold \"Edition\"");
    // A text that was not written comes back as null, not as an empty string.
    EXPECT_EQ(read.patchVersionName, nullptr);
    EXPECT_EQ(read.mainVersion, 7u);
    EXPECT_EQ(read.marketingLine, 2u);
    EXPECT_EQ(read.distribution, 0x316u);
    EXPECT_EQ(read.language, 5u);
}

TEST_F(VersionInfoTest, ClosingAfterOnlyReadingWritesNothing) {
    const std::vector<std::string> before = HiveLines();
    VI_Open("SOFTWARE\\Quorvant\\Nothing Here");
    VersionInfo read = {};
    EXPECT_EQ(VI_Get(&read), 0);  // the key does not exist
    VI_Close();
    EXPECT_EQ(RegOpen("SOFTWARE\\Quorvant\\Nothing Here\\Version Info"), 0u);
    // Comparing the whole hive also catches a key or value written somewhere other than the path
    // checked above.
    EXPECT_EQ(HiveLines(), before);
}

TEST_F(VersionInfoTest, ClosedModuleAnswersZero) {
    VersionInfo record = {};
    VI_Open("");
    EXPECT_EQ(VI_Get(&record), 0);
    // Both calls report refusal with 0, where success is 1 as in the first test.
    EXPECT_EQ(VI_Set(&record), 0);
    VI_Close();
}

}  // namespace
