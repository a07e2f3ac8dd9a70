// The keys of the sample tree.
inline constexpr SettingKey<bool> showHiddenFunction{"kShowHiddenFunction"};
inline constexpr SettingKey<QString> mobile{"mobile"};
