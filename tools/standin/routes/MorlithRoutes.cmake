# The stand-in Morlith site answers in the local code page and reads the
# size of uploaded images.
target_link_libraries(standinroutes PUBLIC platform_codepage Qt5::Gui)
