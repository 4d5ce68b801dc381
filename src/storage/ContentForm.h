#pragma once

// How much of a clip's content a list read opens. `whole`: all of it. `listed`: a long file
// list (its sealed paths at least ItemContentSealing::kCutFileListSealedBytes) only as far as
// a row and its preview show it, marked by ClipItem::wholeFileCount; everything else whole.
// A select-all of 100,000 files is some 30 MB once opened, and a list shows a few names of it.
enum class ContentForm { whole, listed };
