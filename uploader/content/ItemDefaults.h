#pragma once
// The defaults of new content items that the default-settings page keeps in
// the user's settings store: each key with the value it has while nothing is
// stored, in one place.

#include <QString>

struct TextSetting {
    const char *key;
    const char *fallback; // UTF-8
    QString read() const;
    // The value as stored, empty while nothing is.
    QString stored() const;
    void write(const QString &value) const;
};

struct FlagSetting {
    const char *key;
    bool fallback;
    bool read() const;
    void write(bool value) const;
};

struct CountSetting {
    const char *key;
    int fallback;
    int read() const;
    void write(int value) const;
};

namespace itemdefaults {
inline constexpr TextSetting MainCategory{"main_cate", "영화"};
inline constexpr TextSetting SubCategory{"sub_cate", "액션"};
inline constexpr FlagSetting Adult{"is_adult", false};
inline constexpr TextSetting TitleHeader{"title_header", ""};
inline constexpr TextSetting TitleFooter{"title_footer", ""};
inline constexpr FlagSetting TitleBold{"title_bold", false};
// Frames are taken from an item's videos as it is added.
inline constexpr FlagSetting SnapshotOnAdding{"snap_check", false};
inline constexpr CountSetting SnapshotCount{"snap_pre_count", 3};
inline constexpr FlagSetting BodyHeaderOn{"content_header_check", false};
inline constexpr FlagSetting BodyFooterOn{"content_footer_check", false};
inline constexpr TextSetting BodyHeader{"content_header", ""};
inline constexpr TextSetting BodyFooter{"content_footer", ""};
} // namespace itemdefaults
