# Toolchain for the 32-bit build: Debian's i686 cross compiler against the
# i386 libraries that dpkg's multiarch installs under /usr/lib/i386-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The Debian architecture of those libraries, for the packages that a failed
# find names (cmake/ZamFind.cmake).
set(ZAM_DEBIAN_ARCH i386)
