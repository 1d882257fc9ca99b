// Which way a branch mostly goes, for the compiler: it then lays the code
// out for that way and keeps the branch rather than computing both ways.

#ifndef RTETRK_CONVERT_PREDICT_H_
#define RTETRK_CONVERT_PREDICT_H_

#if defined(__GNUC__) || defined(__clang__)
#define RTETRK_LIKELY(condition) __builtin_expect(!!(condition), 1)
#define RTETRK_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#else
#define RTETRK_LIKELY(condition) (condition)
#define RTETRK_UNLIKELY(condition) (condition)
#endif

#endif  // RTETRK_CONVERT_PREDICT_H_
