#ifndef ZRN_TESTS_MODELS_MODELSTESTSUPPORT_H
#define ZRN_TESTS_MODELS_MODELSTESTSUPPORT_H

// What the model tests share: small ASCII meshes, the fibres of a set as id
// lists, and the layouts VTK's own legacy writer produces, and that writer.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vtkDataWriter.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>

#include "fibers.h"
#include "triSurface.h"

namespace zrn_test
{

// An ASCII surface file: the points, then the cells (each of any size) under
// `keyword`.
inline std::string MeshText(const std::vector<ZRN::VectorType>& points, const std::vector<std::vector<int>>& cells,
                            const char* keyword = "POLYGONS")
{
    std::ostringstream text;
    text << "# vtk DataFile Version 3.0\nmesh\nASCII\nDATASET POLYDATA\nPOINTS " << points.size() << " float\n";
    for (const ZRN::VectorType& p : points)
        text << p.x << " " << p.y << " " << p.z << "\n";
    std::size_t size = 0;
    for (const auto& c : cells)
        size += c.size() + 1;
    text << keyword << " " << cells.size() << " " << size << "\n";
    for (const auto& c : cells)
    {
        text << c.size();
        for (int id : c)
            text << " " << id;
        text << "\n";
    }
    return text.str();
}

// The point ids of every fibre, in order.
inline std::vector<std::vector<int>> FibersOf(ZRN::CFibers& fibers)
{
    std::vector<std::vector<int>> all;
    for (int f = 0; f < fibers.GetNumFibers(); ++f)
        all.push_back(fibers.GetFiber(f));
    return all;
}

// ASCII or BINARY; the classic cell layout of version 4.2 or the OFFSETS /
// CONNECTIVITY layout of 5.1, VTK's default.
struct WriterLayout
{
    const char* name;
    bool binary;
    bool classic;
};

inline void PrintTo(const WriterLayout& layout, std::ostream* out)
{
    *out << layout.name;
}

inline const WriterLayout kWriterLayouts[] = {
    {"Ascii51", false, false}, {"Binary51", true, false}, {"Ascii42", false, true}, {"Binary42", true, true}};

// Saves polydata with VTK's own legacy writer; true when it wrote the file.
inline bool WriteWithVtk(vtkPolyData* polyData, const std::string& path, bool binary, bool classic)
{
    vtkNew<vtkPolyDataWriter> writer;
    writer->SetInputData(polyData);
    writer->SetFileName(path.c_str());
    if (binary)
        writer->SetFileTypeToBinary();
    if (classic)
        writer->SetFileVersion(vtkDataWriter::VTK_LEGACY_READER_VERSION_4_2);
    return writer->Write() == 1;
}

inline bool WriteWithVtk(vtkPolyData* polyData, const std::string& path, const WriterLayout& layout)
{
    return WriteWithVtk(polyData, path, layout.binary, layout.classic);
}

} // namespace zrn_test

#endif
