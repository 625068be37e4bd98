# Third-party libraries, all from Debian packages (scripts/install-deps installs them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(RS_PKGS REQUIRED IMPORTED_TARGET
  sdl2 freetype2 libpng glesv2 egl pugixml fmt)
# Headers only: engine/platform/Http.cpp opens libcurl.so.4 when its worker starts and
# engine/platform/Audio.cpp opens SDL_mixer when it is first needed (linked, they and the
# libraries under them cost every start about 20 ms before main).
pkg_check_modules(RS_OPENED REQUIRED libcurl SDL2_mixer)
find_package(Threads REQUIRED)
# Debian's OpenJDK 17 unless JAVA_HOME names another JDK.
if(NOT DEFINED ENV{JAVA_HOME} AND EXISTS /usr/lib/jvm/java-17-openjdk-amd64)
  set(ENV{JAVA_HOME} /usr/lib/jvm/java-17-openjdk-amd64)
endif()
find_package(JNI REQUIRED COMPONENTS JVM)
find_package(Java 17 REQUIRED COMPONENTS Development)
find_package(RapidJSON QUIET)

find_path(CHIPMUNK_INCLUDE_DIR chipmunk/chipmunk.h REQUIRED)
find_library(CHIPMUNK_LIBRARY chipmunk REQUIRED)

add_library(ringshot_thirdparty INTERFACE)
add_library(ringshot::thirdparty ALIAS ringshot_thirdparty)
target_link_libraries(ringshot_thirdparty INTERFACE PkgConfig::RS_PKGS ${CHIPMUNK_LIBRARY}
  ${JNI_LIBRARIES} Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(ringshot_thirdparty SYSTEM INTERFACE ${CHIPMUNK_INCLUDE_DIR}
  ${CHIPMUNK_INCLUDE_DIR}/chipmunk ${JNI_INCLUDE_DIRS} ${RS_OPENED_INCLUDE_DIRS})
# RapidJSON's strict default parse, with std::string support.
target_compile_definitions(ringshot_thirdparty INTERFACE RAPIDJSON_HAS_STDSTRING=1)
