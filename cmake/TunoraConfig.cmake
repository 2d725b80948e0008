# Build configuration: service addresses and credentials. Each is a cache
# value so a build can point the program elsewhere; the generated header is
# the only place the code reads them from. Clients take these as constructor
# arguments, so tests hand them loopback addresses instead.

set(TUNORA_MUSIC_ORIGIN "https://music.youtube.com" CACHE STRING "Music service origin")
set(TUNORA_MUSIC_API_KEY "AIzaSyC9XL3ZjWddXya6X74dJoCTL-WEYFDNX30" CACHE STRING "Music service web API key")
set(TUNORA_VIDEO_ORIGIN "https://www.youtube.com" CACHE STRING "Video service web origin")
set(TUNORA_VIDEO_SHORT_HOST "youtu.be" CACHE STRING "Video service short-link host")
set(TUNORA_VIDEO_RATE_LIMIT_DOMAIN "www.google.com" CACHE STRING "Domain of the video service's rate-limit page")
set(TUNORA_LRCLIB_BASE "https://lrclib.net" CACHE STRING "Lyrics service base address")
set(TUNORA_CATALOGUE_API_BASE "https://api.spotify.com" CACHE STRING "Catalogue service Web API base")
set(TUNORA_CATALOGUE_TOKEN_URL "https://accounts.spotify.com/api/token" CACHE STRING "Catalogue service token endpoint")
set(TUNORA_CATALOGUE_LINK_DOMAIN "spotify.com" CACHE STRING "Domain that marks a pasted link as one of the catalogue service")
set(TUNORA_CATALOGUE_CHARTS_HOST "https://charts-spotify-com-service.spotify.com" CACHE STRING "Catalogue service charts host")
set(TUNORA_CATALOGUE_CHARTS_DOMAIN "spotify.com" CACHE STRING "Domain that marks a chart address as one of the catalogue service (part of its charts host)")
set(TUNORA_CATALOGUE_CLIENT_ID "" CACHE STRING "Catalogue service client id (32 lowercase hex digits)")
set(TUNORA_CATALOGUE_CLIENT_SECRET "" CACHE STRING "Catalogue service client secret (32 lowercase hex digits)")
set(TUNORA_CHART_PAGES_HOST "https://www.billboard.com" CACHE STRING "Chart pages host")
set(TUNORA_CHART_DEFAULT_ICON "https://www.billboard.com/wp-content/themes/vip/pmc-billboard-2021/assets/app/icons/icon-512x512.png" CACHE STRING "Cover of a chart entry without an image (a square 512 by 512 icon)")
set(TUNORA_FONT_FOLDER "${PROJECT_SOURCE_DIR}/build/fonts/poppins" CACHE PATH "Folder of the program's font files (scripts/fetch-fonts)")
set(TUNORA_RELEASE_FEED_URL "" CACHE STRING "Address of the release feed document")
set(TUNORA_SUPPORT_PAGE_URL "" CACHE STRING "Address of the web page where users can support the program (empty: the Support buttons open nothing)")
set(TUNORA_AUDIO_OUTPUT "" CACHE STRING "libmpv audio output (empty: libmpv chooses)")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/tunora/build_config.h @ONLY)
