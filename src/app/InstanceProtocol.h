#pragma once

// The names of the instance channel's JSON requests and answers, in the standard library alone,
// so the command-line client (no Qt) and the program (AppIntents::Protocol) spell them alike.
// See AppIntents.h for the requests and answers.
namespace InstanceProtocol {
inline constexpr char kCommand[] = "command";
inline constexpr char kShow[] = "show";
inline constexpr char kLatest[] = "latest";
inline constexpr char kSearch[] = "search";
inline constexpr char kSaveToBoard[] = "saveToBoard";
inline constexpr char kQuery[] = "query";
inline constexpr char kLimit[] = "limit";
inline constexpr char kBoard[] = "board";
inline constexpr char kText[] = "text";
inline constexpr char kTexts[] = "texts";
inline constexpr char kOk[] = "ok";
inline constexpr char kError[] = "error";
// The longest answer line a client reads (50 search results of long texts fit).
inline constexpr unsigned long long kMaxAnswerBytes = 1024ULL * 1024 * 1024;
}  // namespace InstanceProtocol
