#ifndef FIREBASE_BASE_THREAD_ANNOTATIONS_H_
#define FIREBASE_BASE_THREAD_ANNOTATIONS_H_

// Lock rules the compiler checks. Clang's thread-safety analysis
// (-Wthread-safety, the tsa preset) reads these attributes and reports an
// access to guarded state without its lock, a call that needs a lock not
// held, and locks taken against the stated order. Other compilers see
// nothing: every macro expands to nothing there.
//
//   Mutex mutex_;
//   int count_ GUARDED_BY(mutex_);
//   void Bump() REQUIRES(mutex_);
//
// When the analysis cannot follow a lock (a condition-variable wait, a
// lock handed between functions), prefer Mutex::AssertHeld() in the one
// place; NO_THREAD_SAFETY_ANALYSIS on one small function, with a comment
// why, is the last resort.

#if defined(__clang__)
#define THREAD_ANNOTATION_ATTRIBUTE(x) __attribute__((x))
#else
#define THREAD_ANNOTATION_ATTRIBUTE(x)
#endif

// A class that is a lock (Mutex).
#define CAPABILITY(name) THREAD_ANNOTATION_ATTRIBUTE(capability(name))

// A class that holds a lock for its lifetime (MutexLock).
#define SCOPED_CAPABILITY THREAD_ANNOTATION_ATTRIBUTE(scoped_lockable)

// A field read and written only with the lock held.
#define GUARDED_BY(x) THREAD_ANNOTATION_ATTRIBUTE(guarded_by(x))

// A pointer whose pointee is read and written only with the lock held.
#define PT_GUARDED_BY(x) THREAD_ANNOTATION_ATTRIBUTE(pt_guarded_by(x))

// Lock order: this lock is taken before (after) the named ones.
#define ACQUIRED_BEFORE(...) \
  THREAD_ANNOTATION_ATTRIBUTE(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) \
  THREAD_ANNOTATION_ATTRIBUTE(acquired_after(__VA_ARGS__))

// A function called with the locks held (and returning with them held).
#define REQUIRES(...) \
  THREAD_ANNOTATION_ATTRIBUTE(requires_capability(__VA_ARGS__))

// A function that must be called without the locks (it takes them).
#define EXCLUDES(...) THREAD_ANNOTATION_ATTRIBUTE(locks_excluded(__VA_ARGS__))

// A function that takes (releases) the lock and returns with it held
// (released); without arguments, the object's own lock.
#define ACQUIRE(...) \
  THREAD_ANNOTATION_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) \
  THREAD_ANNOTATION_ATTRIBUTE(release_capability(__VA_ARGS__))

// A function that checks at run time that the lock is held; afterwards
// the analysis treats it as held.
#define ASSERT_CAPABILITY(x) THREAD_ANNOTATION_ATTRIBUTE(assert_capability(x))

// A function returning a reference to the named lock, so that locking the
// result counts as locking that lock.
#define LOCK_RETURNED(x) THREAD_ANNOTATION_ATTRIBUTE(lock_returned(x))

// Turns the analysis off for one function the analysis cannot follow.
#define NO_THREAD_SAFETY_ANALYSIS \
  THREAD_ANNOTATION_ATTRIBUTE(no_thread_safety_analysis)

#endif  // FIREBASE_BASE_THREAD_ANNOTATIONS_H_
