#pragma once

/// Window ids of the rules window and the rule editor.
namespace RulesWindowId {
inline constexpr int Rules = 2;
inline constexpr int RuleEditor = 3;
} // namespace RulesWindowId

/// Control ids of the rules window (window 2). The buttons' numbers are the program's own choice.
namespace RulesControl {
inline constexpr int List = 18;
inline constexpr int RemainingLabel = 20;
inline constexpr int Add = 201;
inline constexpr int Remove = 202;
inline constexpr int Edit = 203;
inline constexpr int Defaults = 204;
} // namespace RulesControl

/// Control ids of the rule editor (window 3); only Play has a fixed number.
namespace EditorControl {
inline constexpr int Play = 24;
inline constexpr int PatternField = 301;
inline constexpr int PatternBrowse = 302;
inline constexpr int Presets = 303;
inline constexpr int Trigger = 304;
inline constexpr int Action = 305;
inline constexpr int OptionsField = 306;
inline constexpr int OptionsBrowse = 307;
inline constexpr int Cancel = 308;
inline constexpr int Save = 309;
} // namespace EditorControl
