# Installing LAMPGRID, and its Debian package. Included at the end of the
# top-level CMakeLists.txt, when every command's target exists.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Each command that this build makes, with its man page (data/man) when it
# has one; lampgrid-convert only once its target exists.
foreach(command lampgrid lampgrid-sim lampgrid-convert)
  if(TARGET ${command})
    install(TARGETS ${command} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(EXISTS ${PROJECT_SOURCE_DIR}/data/man/${command}.1)
      install(FILES ${PROJECT_BINARY_DIR}/data/man/${command}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
endforeach()

# The modules: the sound input, which lampgrid loads while it starts, and
# the outputs' ways out, loaded when the first output opens. They are no
# libraries for the dynamic linker to find, so they lie two levels below the
# library folder: CPack gives a package with a shared object in, or one
# folder below, /usr/lib maintainer scripts that run ldconfig, which
# lintian rightly warns of.
foreach(module lampgrid_sound lampgrid_transports)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/lampgrid/modules)
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lampgrid)
set(CPACK_PACKAGE_VENDOR "The LAMPGRID developers")
set(CPACK_PACKAGE_CONTACT "The LAMPGRID developers <developers@lampgrid.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and player for a 16 x 16 LED matrix")
set(CPACK_PACKAGE_DESCRIPTION
"LAMPGRID edits and plays pictures for a single-colour 16 x 16 LED matrix
wired to the parallel port. Frames are painted with the mouse, transformed
with picture tools and saved as animations; animations and playlists of them
play on the screen and, through the kernel's ppdev driver, on the board.
Generated shows (random dots, a digital and an analog clock, a live spectrum
of the sound input) play the same way.

lampgrid-sim runs the same window logic headless from a script, and
lampgrid-convert turns animations into animated GIFs, PNG sprite sheets and
C arrays for microcontrollers, reads GIFs and pictures back, and makes
scrolling text.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${LAMPGRID_ABOUT_ADDRESS}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries' check cannot see: the picture formats and the font that
# lampgrid-convert reads and draws with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
