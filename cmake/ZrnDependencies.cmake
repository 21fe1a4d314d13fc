# Third-party libraries shared by the library and the programs.
# ITK is found only by the volume converter, Qt only by the viewer.

find_package(VTK 9 REQUIRED COMPONENTS
  CommonCore CommonDataModel CommonMath CommonTransforms CommonExecutionModel
  IOLegacy FiltersCore FiltersGeneral FiltersSources)
set(ZRN_VTK_LIBRARIES ${VTK_LIBRARIES})

find_package(GSL 2 REQUIRED)
find_package(ALGLIB REQUIRED)

find_path(NEWMAT_INCLUDE_DIR newmat.h PATH_SUFFIXES newmat REQUIRED)
find_library(NEWMAT_LIBRARY newmat REQUIRED)
add_library(newmat::newmat UNKNOWN IMPORTED)
set_target_properties(newmat::newmat PROPERTIES
  IMPORTED_LOCATION ${NEWMAT_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${NEWMAT_INCLUDE_DIR})

find_path(NIFTI_INCLUDE_DIR nifti1_io.h PATH_SUFFIXES nifti REQUIRED)
find_library(NIFTI_IO_LIBRARY niftiio REQUIRED)
find_library(NIFTI_ZNZ_LIBRARY znz REQUIRED)
find_package(ZLIB REQUIRED)
add_library(nifti::nifti INTERFACE IMPORTED)
set_target_properties(nifti::nifti PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${NIFTI_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS HAVE_ZLIB
  INTERFACE_LINK_LIBRARIES "${NIFTI_IO_LIBRARY};${NIFTI_ZNZ_LIBRARY};ZLIB::ZLIB;m")

find_package(GTest REQUIRED)
include(GoogleTest)
