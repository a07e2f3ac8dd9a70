#pragma once
// The account the interop calls register: its password as typed and as the MD5 the client
// sends; and pavo-call's exit status for a call that did not connect.

inline constexpr const char* kPlainPassword = "123456";
inline constexpr const char* kMd5Password = "e10adc3949ba59abbe56e057f20f883e";
inline constexpr int kCallFailed = 4;
