#pragma once

/// Control ids of the rules window. The buttons' numbers are the program's own choice.
enum class RulesControl {
    List = 18,
    RemainingLabel = 20,
    Add = 201,
    Remove = 202,
    Edit = 203,
    Defaults = 204,
};

/// Control ids of the rule editor; only Play has a fixed number.
enum class EditorControl {
    Play = 24,
    PatternField = 301,
    PatternBrowse = 302,
    Presets = 303,
    Trigger = 304,
    Action = 305,
    OptionsField = 306,
    OptionsBrowse = 307,
    Cancel = 308,
    Save = 309,
};
