# The stand-in installer is signed with the installer signature check's own code.
target_link_libraries(standinroutes PUBLIC platform_trust)
