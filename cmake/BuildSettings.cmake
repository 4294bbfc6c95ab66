# Values fixed at build time. Override with -D on the cmake command line.
set(QUILLMERE_POCKETBASE_URL_INTERNATIONAL "https://api.quillmere.app" CACHE STRING "PocketBase server, international region")
set(QUILLMERE_POCKETBASE_URL_CHINA "https://api.quillmere.cn" CACHE STRING "PocketBase server, China region")
set(QUILLMERE_WEB_SITE "https://quillmere.app" CACHE STRING "The maker's web site")
set(QUILLMERE_SUPPORT_EMAIL "support@quillmere.app" CACHE STRING "Support e-mail address")
set(QUILLMERE_WECHAT_APP_ID "" CACHE STRING "WeChat application identifier")
set(QUILLMERE_CLOUDBASE_ENV "" CACHE STRING "CloudBase environment identifier")
set(QUILLMERE_BUILD_NUMBER "1" CACHE STRING "Installed build number")
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.h.in ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
