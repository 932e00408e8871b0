# The fonts the windows use, built into the program as Qt resources under
# :/fonts/, taken from Debian's font packages at build time: Liberation Sans
# (regular and bold) for captions, DejaVu Sans Mono for the text viewer.
# The global property QVX_EMBEDDED_FONTS lists the files, whose licences the
# portable runtime carries.
set(qvx_font_files
  liberation2/LiberationSans-Regular.ttf
  liberation2/LiberationSans-Bold.ttf
  dejavu/DejaVuSansMono.ttf)

function(qvx_embed_fonts target)
  set(paths)
  foreach(file ${qvx_font_files})
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} variable)
    find_file(QVX_FONT_${variable} ${file} PATHS /usr/share/fonts/truetype NO_DEFAULT_PATH REQUIRED)
    set_source_files_properties(${QVX_FONT_${variable}} PROPERTIES QT_RESOURCE_ALIAS ${name})
    list(APPEND paths ${QVX_FONT_${variable}})
  endforeach()
  # Uncompressed, so that the program can hand them to the font engine in place.
  qt_add_resources(${target} "fonts" PREFIX "/fonts" FILES ${paths} OPTIONS --no-compress)
  set_property(GLOBAL PROPERTY QVX_EMBEDDED_FONTS ${paths})
endfunction()
