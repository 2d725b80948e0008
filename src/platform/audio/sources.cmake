list(APPEND TUNORA_PLATFORM_SOURCES
  audio/audio_error.cpp
  audio/audio_source.cpp
  audio/mpv_library.cpp
  audio/byte_range_bridge.cpp
  audio/audio_player.cpp
  audio/loudness_enhancer.cpp)
