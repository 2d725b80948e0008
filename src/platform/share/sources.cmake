list(APPEND TUNORA_PLATFORM_SOURCES share/fake_share.cpp share/share.cpp share/url_opener.cpp share/wake_lock.cpp)
