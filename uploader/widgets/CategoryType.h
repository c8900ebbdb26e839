#pragma once
// Which of an item's two categories a category box edits.

#include <QMetaType>

enum CategoryType { MainCategory = 0, SubCategory = 1 };

Q_DECLARE_METATYPE(CategoryType)

// Registers the type by its name for queued signals; safe to call more than once.
void registerCategoryTypeMetaType();
