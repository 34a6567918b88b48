# The Debian package: `cpack -G DEB` in a build folder (scripts/package does it in Release).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrivane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kestrivane developers")
set(CPACK_PACKAGE_CONTACT "kestrivane developers <kestrivane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop browser for SQLite, PostgreSQL and MariaDB databases")
# One paragraph in lines short enough for package managers' descriptions.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "kestrivane signs in to a database, shows a schema object's metadata as a\n"
       "tree and opens a table or view in an editable grid, inside or outside a\n"
       "transaction. It comes with a small demo database and needs no set-up for\n"
       "SQLite; PostgreSQL and MariaDB servers are reached over their own client\n"
       "libraries.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "kestrivane developers <kestrivane@example.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kestrivane.example.org/")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The machine registry in /etc is the package's, and the administrator's to change.
set(CPACK_CUSTOM_INSTALL_VARIABLES KV_PACKAGE=ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/conffiles)
# The system information tools System Info starts, whichever the desktop has.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-control-center | kinfocenter | hardinfo")
# The dependencies are read from the binary where dpkg-shlibdeps can; the list is for machines without it.
find_program(KV_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KV_FILE file)
if(KV_DPKG_SHLIBDEPS AND KV_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libgcc-s1, libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6svg6 (>= 6.4), libqt6dbus6 (>= 6.4), libqt6keychain1, libsqlite3-0, libpq5, libmariadb3, libssl3")
endif()

include(CPack)
