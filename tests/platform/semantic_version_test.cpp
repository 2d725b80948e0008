// The semantic-version reader and its precedence, as tables.
#include "platform/core/semantic_version.h"

#include <gtest/gtest.h>

#include <vector>

namespace tunora {
namespace {

struct ParseCase {
    const char* text;
    bool parses;
    // Compared only when the text parses, so refused rows leave it empty.
    const char* written;  // toString() of the version read
};

class SemanticVersionParse : public testing::TestWithParam<ParseCase> {};

TEST_P(SemanticVersionParse, ReadsOnlyWholeVersions) {
    const ParseCase& row = GetParam();
    const auto version = SemanticVersion::parse(QString::fromUtf8(row.text));
    // A wrong verdict ends this row here; past this point a version is present exactly when the
    // row expects one.
    ASSERT_EQ(version.has_value(), row.parses) << row.text;
    if (version) {
        EXPECT_EQ(version->toString(), QString::fromUtf8(row.written));
    }
}

// 18446744073709551615 is 2^64 - 1 and still fits; one more is refused instead of wrapping to 0. A
// leading zero is refused in a version number and in a numeric pre-release part (1.0.0-01), but
// kept in the build part (build.007).
INSTANTIATE_TEST_SUITE_P(
    Table, SemanticVersionParse,
    testing::Values(
        ParseCase{"1.0.0", true, "1.0.0"}, ParseCase{"0.0.0", true, "0.0.0"},
        ParseCase{"10.20.30", true, "10.20.30"}, ParseCase{"1.0.0-rc.1", true, "1.0.0-rc.1"},
        ParseCase{"1.0.0-alpha-beta.0.x", true, "1.0.0-alpha-beta.0.x"},
        ParseCase{"1.0.0+build.007", true, "1.0.0+build.007"},
        ParseCase{"1.0.0-0A.is.legal+sha.5114f85", true, "1.0.0-0A.is.legal+sha.5114f85"},
        ParseCase{"18446744073709551615.0.0", true, "18446744073709551615.0.0"},
        ParseCase{"18446744073709551616.0.0", false, ""}, ParseCase{"1.2", false, ""},
        ParseCase{"2", false, ""}, ParseCase{"1.2.3.4", false, ""}, ParseCase{"", false, ""},
        ParseCase{"01.0.0", false, ""}, ParseCase{"1.0.0-01", false, ""},
        ParseCase{"1.0.0-", false, ""}, ParseCase{"1.0.0+", false, ""},
        ParseCase{"1.0.0-a..b", false, ""}, ParseCase{" 1.0.0", false, ""},
        ParseCase{"v1.0.0", false, ""}, ParseCase{"1.0.0-é", false, ""},
        ParseCase{"1.-1.0", false, ""}, ParseCase{"1.0.x", false, ""}));

// Numeric parts compare as numbers, so beta.2 comes before beta.11, and they rank below parts with
// letters. A longer pre-release follows its own prefix, and the plain release follows all of its
// pre-releases.
TEST(SemanticVersionOrder, FollowsPrecedence) {
    // Each lower than the next.
    const std::vector<const char*> ascending = {
        "0.9.9",        "1.0.0-0",       "1.0.0-2",          "1.0.0-10",
        "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
        "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
        "1.0.1",        "1.1.0",         "1.10.0",           "2.0.0",
        "10.0.0"};
    // Only neighbours are compared, so a new entry has to go at its exact place in the list.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        const auto lower = SemanticVersion::parse(QString::fromUtf8(ascending[i]));
        const auto higher = SemanticVersion::parse(QString::fromUtf8(ascending[i + 1]));
        // Both must hold a version before they are dereferenced below.
        ASSERT_TRUE(lower && higher) << ascending[i] << " " << ascending[i + 1];
        EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(*higher, *lower) << ascending[i + 1] << " > " << ascending[i];
    }
}

// Equality here is equality of precedence: two versions can be equal and still be written
// differently by toString().
TEST(SemanticVersionOrder, IgnoresTheBuildPart) {
    EXPECT_EQ(*SemanticVersion::parse(QStringLiteral("1.0.0+a")),
              *SemanticVersion::parse(QStringLiteral("1.0.0+b")));
    EXPECT_EQ(*SemanticVersion::parse(QStringLiteral("1.0.0-rc.1+x")),
              *SemanticVersion::parse(QStringLiteral("1.0.0-rc.1")));
}

}  // namespace
}  // namespace tunora
