// Marks a deliverable's exports: C linkage, visible outside its module.
#pragma once
#ifdef __cplusplus
#define STELO_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define STELO_EXPORT __attribute__((visibility("default")))
#endif
