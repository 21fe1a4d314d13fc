#ifndef ZRN_VECTOR3D_H
#define ZRN_VECTOR3D_H

// Three-component value type of the library: points, directions, voxel sizes,
// grid origins and colours (float), grid counts and cells (unsigned long),
// triangles (int) and byte colours (unsigned char). Arithmetic on
// Vector3D<float> stays in single precision throughout.
// The printers live in velmorCommon.h.

#include <cmath>
#include <type_traits>

namespace ZRN
{

template <typename T>
class Vector3D
{
public:
    T x;
    T y;
    T z;

    Vector3D() : x(0), y(0), z(0) {}
    Vector3D(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    template <typename U>
    Vector3D(const Vector3D<U>& other)
        : x(static_cast<T>(other.x)), y(static_cast<T>(other.y)), z(static_cast<T>(other.z))
    {
    }
    ~Vector3D() = default;

    // Sets all three components to one scalar; no chaining.
    template <typename U, typename = typename std::enable_if<std::is_arithmetic<U>::value>::type>
    void operator=(U value)
    {
        x = y = z = static_cast<T>(value);
    }

    Vector3D& operator+=(const Vector3D& oth)
    {
        x += oth.x;
        y += oth.y;
        z += oth.z;
        return *this;
    }
    Vector3D& operator-=(const Vector3D& oth)
    {
        x -= oth.x;
        y -= oth.y;
        z -= oth.z;
        return *this;
    }
    Vector3D& operator*=(float scalar)
    {
        x = static_cast<T>(x * scalar);
        y = static_cast<T>(y * scalar);
        z = static_cast<T>(z * scalar);
        return *this;
    }
    Vector3D& operator/=(float d)
    {
        x = static_cast<T>(x / d);
        y = static_cast<T>(y / d);
        z = static_cast<T>(z / d);
        return *this;
    }

    bool operator==(const Vector3D& oth) const { return x == oth.x && y == oth.y && z == oth.z; }
    bool operator!=(const Vector3D& oth) const { return !(*this == oth); }

    // Lexicographic order on (x, y, z), so that vectors can key ordered containers.
    bool operator<(const Vector3D& oth) const
    {
        if (x != oth.x)
            return x < oth.x;
        if (y != oth.y)
            return y < oth.y;
        return z < oth.z;
    }
    bool operator>(const Vector3D& oth) const { return oth < *this; }
    bool operator<=(const Vector3D& oth) const { return !(oth < *this); }
    bool operator>=(const Vector3D& oth) const { return !(*this < oth); }

    float NormSquare() const
    {
        const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
        return fx * fx + fy * fy + fz * fz;
    }
    float Norm() const { return std::sqrt(NormSquare()); }
    // The maximum norm: the largest absolute component.
    float Norm1stOrder() const
    {
        const float ax = std::fabs(static_cast<float>(x));
        const float ay = std::fabs(static_cast<float>(y));
        const float az = std::fabs(static_cast<float>(z));
        float m = ax > ay ? ax : ay;
        return m > az ? m : az;
    }
    void Normalize()
    {
        const float n = Norm();
        x = static_cast<T>(x / n);
        y = static_cast<T>(y / n);
        z = static_cast<T>(z / n);
    }
};

// Always float: each component is converted to float before subtracting, so
// unsigned element types give signed differences.
template <typename T, typename T2>
Vector3D<float> operator-(const Vector3D<T>& a, const Vector3D<T2>& b)
{
    return Vector3D<float>(static_cast<float>(a.x) - static_cast<float>(b.x),
                           static_cast<float>(a.y) - static_cast<float>(b.y),
                           static_cast<float>(a.z) - static_cast<float>(b.z));
}

template <typename T>
Vector3D<T> operator+(const Vector3D<T>& a, const Vector3D<T>& b)
{
    return Vector3D<T>(a.x + b.x, a.y + b.y, a.z + b.z);
}

template <typename T>
Vector3D<T> operator*(float factor, const Vector3D<T>& a)
{
    return Vector3D<T>(static_cast<T>(factor * a.x), static_cast<T>(factor * a.y), static_cast<T>(factor * a.z));
}

// Multiplies by the single-precision reciprocal of den.
template <typename T>
Vector3D<T> operator/(const Vector3D<T>& a, float den)
{
    const float factor = 1.0f / den;
    return Vector3D<T>(static_cast<T>(a.x * factor), static_cast<T>(a.y * factor), static_cast<T>(a.z * factor));
}

template <typename T>
Vector3D<T> CrossProduct(const Vector3D<T>& a, const Vector3D<T>& b)
{
    return Vector3D<T>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

template <typename T>
float DotProduct(const Vector3D<T>& a, const Vector3D<T>& b)
{
    return static_cast<float>(a.x * b.x + a.y * b.y + a.z * b.z);
}

template <typename T>
float DistanceVector3D(const Vector3D<T>& a, const Vector3D<T>& b)
{
    return (b - a).Norm();
}

template <typename T>
float AbsDistanceVector3D(const Vector3D<T>& a, const Vector3D<T>& b)
{
    const Vector3D<float> d = b - a;
    return std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z);
}

// Law of cosines; no zero test.
template <typename T>
float CosAngleBetweenVectors(const Vector3D<T>& vector1, const Vector3D<T>& vector2)
{
    return (vector1.NormSquare() + vector2.NormSquare() - (vector1 - vector2).NormSquare())
           / (2 * vector1.Norm() * vector2.Norm());
}

} // namespace ZRN

#endif
