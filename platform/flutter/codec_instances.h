#ifndef PLATFORM_FLUTTER_CODEC_INSTANCES_H_
#define PLATFORM_FLUTTER_CODEC_INSTANCES_H_

#include <map>
#include <memory>
#include <mutex>

namespace flutter {

class StandardCodecSerializer;

namespace internal {

// One codec per serializer for the life of the process, so that every
// channel of a protocol shares its codec. Codecs are never destroyed:
// channels may still use them while static objects are torn down.
//
// Thread-safety: Get may be called from any thread.
template <typename Codec>
class CodecInstances {
 public:
  // `make` builds the codec for `serializer` the first time it is asked for.
  template <typename Make>
  static const Codec& Get(const StandardCodecSerializer* serializer,
                          Make make) {
    static auto* state = new State();
    std::lock_guard<std::mutex> lock(state->mutex);
    std::unique_ptr<Codec>& codec = state->codecs[serializer];
    if (!codec) codec.reset(make());
    return *codec;
  }

 private:
  struct State {
    std::mutex mutex;
    std::map<const StandardCodecSerializer*, std::unique_ptr<Codec>> codecs;
  };
};

}  // namespace internal
}  // namespace flutter

#endif  // PLATFORM_FLUTTER_CODEC_INSTANCES_H_
