# `cmake --install <build> --prefix <dir>`: the installation as build/out has
# it, every deliverable, site.db and config.ini in one folder (the programs
# find each other there), and the polkit action of its updater.

set(POLKIT_ACTIONS_DIR /usr/share/polkit-1/actions CACHE PATH
    "Folder of polkit's action files (polkit reads /usr/share/polkit-1/actions)")
set(TARVEX_POLKIT_ACTION_ID example.tarvex.yomdar.updater)

install(TARGETS Tarvexio Drovik Pelkin Updater PelkinDll platform_image
        RUNTIME DESTINATION . LIBRARY DESTINATION .)
install(FILES ${DELIVERY_DIR}/site.db DESTINATION .)

# The shipped config.ini, not the build's (which run.sh points at the
# stand-in), and never over one an administrator has edited.
install(CODE "
  set(config \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/config.ini\")
  if(EXISTS \"\${config}\")
    message(STATUS \"Keeping: \${config}\")
  else()
    message(STATUS \"Installing: \${config}\")
    file(COPY \"${CMAKE_SOURCE_DIR}/common/config.ini\" DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  endif()")

# The action names the updater by absolute path, so it is written at install
# time with the prefix given then (without DESTDIR, which only stages files).
install(CODE "
  get_filename_component(INSTALL_DIR \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  string(REPLACE \"&\" \"&amp;\" INSTALL_DIR \"\${INSTALL_DIR}\")
  string(REPLACE \"<\" \"&lt;\" INSTALL_DIR \"\${INSTALL_DIR}\")
  string(REPLACE \">\" \"&gt;\" INSTALL_DIR \"\${INSTALL_DIR}\")
  set(ACTION_ID \"${TARVEX_POLKIT_ACTION_ID}\")
  set(action \"\$ENV{DESTDIR}${POLKIT_ACTIONS_DIR}/${TARVEX_POLKIT_ACTION_ID}.policy\")
  message(STATUS \"Installing: \${action}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/tarvex-updater.policy.in\" \"\${action}\" @ONLY)
  file(CHMOD \"\${action}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)")
