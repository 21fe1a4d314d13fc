// Numerical routines of the PRAX toolkit: linear solving, SVD, FFT, random deviates, eigenvectors and inversion.

#include "velmorCommon.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "praxPrivate.h"

namespace ZRN
{

// ------------------------------------------------------ numerical routines

void gaussj(float** a, int n, float** b, int m)
{
    // Solves in place with one-based indices: a is n by n and b holds m right-hand sides as
    // columns. On return a holds its own inverse and b the solutions, so a caller that still needs
    // the matrix must copy it first.
    int* pivotColumnOfStep = ivectorPRAX(1, n);
    int* pivotRowOfStep = ivectorPRAX(1, n);
    int* columnUsed = ivectorPRAX(1, n);
    for (int j = 1; j <= n; ++j)
        columnUsed[j] = 0;

    for (int step = 1; step <= n; ++step)
    {
        // Full pivoting: the largest magnitude among unused rows and columns;
        // a later element of equal magnitude replaces the candidate.
        float largest = 0;
        int row = 0, col = 0;
        for (int j = 1; j <= n; ++j)
        {
            // One flag array serves rows and columns alike, because the swap below puts the pivot
            // for column col into row col. A used column therefore also marks a finished row.
            if (columnUsed[j] == 1)
                continue;
            // Because the comparison is >= and largest starts at 0, a remainder made up of zeros
            // still yields a candidate. The zero pivot test further down then reports it. A NaN
            // fails the comparison and is passed over.
            for (int k = 1; k <= n; ++k)
                if (columnUsed[k] == 0 && std::fabs(a[j][k]) >= largest)
                {
                    largest = std::fabs(a[j][k]);
                    row = j;
                    col = k;
                }
        }
        // Only NaN elements left: no column can be chosen a second time.
        if (col == 0)
            nrerrorPRAX("gaussj: Singular Matrix-1");
        // This relies on the error call above not returning, since col would still be 0 and
        // outside the one-based arrays.
        ++columnUsed[col];

        // The pivot moves to the diagonal; the column order is restored at the end.
        if (row != col)
        {
            for (int l = 1; l <= n; ++l)
                std::swap(a[row][l], a[col][l]);
            for (int l = 1; l <= m; ++l)
                std::swap(b[row][l], b[col][l]);
        }
        pivotRowOfStep[step] = row;
        pivotColumnOfStep[step] = col;
        if (a[col][col] == 0.0f)
            nrerrorPRAX("gaussj: Singular Matrix-2");

        const float inversePivot = 1.0f / a[col][col];
        // Writing 1 over the pivot before scaling lets the inverse grow inside a without a second
        // matrix. With n = 1, a = 2 and b = 6, the inverse pivot is 0.5, a becomes 1 * 0.5 = 0.5
        // and b becomes 3.
        a[col][col] = 1.0f;
        for (int l = 1; l <= n; ++l)
            a[col][l] *= inversePivot;
        for (int l = 1; l <= m; ++l)
            b[col][l] *= inversePivot;

        for (int r = 1; r <= n; ++r)
        {
            if (r == col)
                continue;
            // The factor is saved before its cell is cleared. The cleared cell then receives
            // -a[col][col] * factor, which is the entry of the growing inverse, so the loop must
            // run over the pivot column too.
            const float factor = a[r][col];
            a[r][col] = 0.0f;
            for (int l = 1; l <= n; ++l)
                a[r][l] -= a[col][l] * factor;
            for (int l = 1; l <= m; ++l)
                b[r][l] -= b[col][l] * factor;
        }
    }

    // Undo the row interchanges as column interchanges, last step first.
    for (int step = n; step >= 1; --step)
    {
        // Swapping rows of a matrix swaps the matching columns of its inverse. For rows (0, 1) and
        // (1, 0), step 1 picks row 2, column 1, and the swap gives the identity. Exchanging
        // columns 1 and 2 here turns that into the true inverse, (0, 1) and (1, 0).
        const int r = pivotRowOfStep[step], c = pivotColumnOfStep[step];
        if (r != c)
            for (int k = 1; k <= n; ++k)
                std::swap(a[k][r], a[k][c]);
    }

    free_ivectorPRAX(columnUsed, 1, n);
    free_ivectorPRAX(pivotRowOfStep, 1, n);
    free_ivectorPRAX(pivotColumnOfStep, 1, n);
}

// Length of the vector (a, b), computed without squaring either argument itself, so large or tiny
// values do not overflow or underflow on the way. For 3 and 4 the ratio is 0.75 and the result 4 *
// sqrt(1.5625) = 5.
float pythag(float a, float b)
{
    const float absA = std::fabs(a), absB = std::fabs(b);
    if (absA > absB)
    {
        const float ratio = absB / absA;
        return static_cast<float>(absA * std::sqrt(1.0 + ratio * ratio));
    }
    // Here absA is not larger than absB, so a zero absB means both are zero, and the division
    // below would be 0 / 0.
    if (absB == 0.0f)
        return 0.0f;
    const float ratio = absA / absB;
    return static_cast<float>(absB * std::sqrt(1.0 + ratio * ratio));
}

namespace
{

// |magnitude| with the sign of signOf (positive for 0).
float WithSignOf(float magnitude, float signOf)
{
    return signOf >= 0.0f ? std::fabs(magnitude) : -std::fabs(magnitude);
}

// Plane rotation of columns p and q of mat[1..rows]: (x, y) -> (x c + y s, y c - x s).
void RotateColumns(float** mat, int rows, int p, int q, float c, float s)
{
    for (int r = 1; r <= rows; ++r)
    {
        // Both old values are read before either column is written, as each new value depends on
        // the two of them.
        const float x = mat[r][p], y = mat[r][q];
        mat[r][p] = x * c + y * s;
        mat[r][q] = y * c - x * s;
    }
}

// Golub-Reinsch singular value decomposition (see svdcmpPRAX). With
// failOnNoConvergence false, a value that has not converged after 30
// iterations is kept as reached.
void SingularValueDecomposition(float** a, int m, int n, float* w, float** v, bool failOnNoConvergence)
{
    // Off-diagonal band of the bidiagonal form: element i sits above w[i], in row i - 1. During
    // the reduction its elements beyond i also serve as scratch space.
    float* superDiagonal = vectorPRAX(1, n);
    float g = 0.0f, scale = 0.0f, norm = 0.0f;
    int l = 1;

    // 1. Householder reduction to bidiagonal form: alternately a column
    //    reflection (below the diagonal) and a row reflection (right of the
    //    superdiagonal). Each reflector's vector stays in a.
    for (int i = 1; i <= n; ++i)
    {
        l = i + 1;
        // Here scale and g still come from the row reflection of the previous turn, so this stores
        // that row's off-diagonal element. In the first turn both are 0, which makes
        // superDiagonal[1] zero.
        superDiagonal[i] = scale * g;
        g = scale = 0.0f;
        if (i <= m)
        {
            // Dividing the column by the sum of its magnitudes keeps the squares below from
            // overflowing or vanishing. A zero sum means there is nothing to reflect, and w[i]
            // becomes 0.
            for (int k = i; k <= m; ++k)
                scale += std::fabs(a[k][i]);
            if (scale != 0.0f)
            {
                float s = 0.0f;
                for (int k = i; k <= m; ++k)
                {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                const float f = a[i][i];
                // Giving g the sign opposite to f makes f - g an addition of magnitudes, so no
                // digits cancel. For the column (3, 4) scale is 7, f is 3/7 and s is 25/49, so g
                // is -5/7 and w[i] becomes -5. Negative values are turned positive only after
                // convergence.
                g = -WithSignOf(std::sqrt(s), f);
                const float h = f * g - s;
                a[i][i] = f - g;
                for (int j = l; j <= n; ++j)
                {
                    float dot = 0.0f;
                    for (int k = i; k <= m; ++k)
                        dot += a[k][i] * a[k][j];
                    const float factor = dot / h;
                    for (int k = i; k <= m; ++k)
                        a[k][j] += factor * a[k][i];
                }
                for (int k = i; k <= m; ++k)
                    a[k][i] *= scale;
            }
        }
        w[i] = scale * g;

        g = scale = 0.0f;
        if (i <= m && i != n)
        {
            for (int k = l; k <= n; ++k)
                scale += std::fabs(a[i][k]);
            if (scale != 0.0f)
            {
                float s = 0.0f;
                for (int k = l; k <= n; ++k)
                {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const float f = a[i][l];
                g = -WithSignOf(std::sqrt(s), f);
                const float h = f * g - s;
                a[i][l] = f - g;
                // Scratch use: these elements hold the row vector divided by h until later turns
                // overwrite them with the real off-diagonal values. Element i itself is not
                // touched, so the norm below reads a final value.
                for (int k = l; k <= n; ++k)
                    superDiagonal[k] = a[i][k] / h;
                for (int j = l; j <= m; ++j)
                {
                    float dot = 0.0f;
                    for (int k = l; k <= n; ++k)
                        dot += a[j][k] * a[i][k];
                    for (int k = l; k <= n; ++k)
                        a[j][k] += dot * superDiagonal[k];
                }
                for (int k = l; k <= n; ++k)
                    a[i][k] *= scale;
            }
        }
        // The largest sum of a diagonal element and its off-diagonal neighbour sets the yardstick
        // for the negligibility tests in step 4.
        norm = std::max(norm, std::fabs(w[i]) + std::fabs(superDiagonal[i]));
    }

    // 2. Accumulate the row reflections into V, last first.
    for (int i = n; i >= 1; --i)
    {
        // The first pass, i = n, only sets the corner of V to 1 and prepares g and l. Every later
        // pass therefore finds l = i + 1 and g = superDiagonal[i + 1], the element made by the
        // reflection of row i.
        if (i < n)
        {
            if (g != 0.0f)
            {
                // Divided twice to avoid a possible underflow.
                for (int j = l; j <= n; ++j)
                    v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j <= n; ++j)
                {
                    float dot = 0.0f;
                    for (int k = l; k <= n; ++k)
                        dot += a[i][k] * v[k][j];
                    for (int k = l; k <= n; ++k)
                        v[k][j] += dot * v[k][i];
                }
            }
            for (int j = l; j <= n; ++j)
                v[i][j] = v[j][i] = 0.0f;
        }
        v[i][i] = 1.0f;
        g = superDiagonal[i];
        l = i;
    }

    // 3. Accumulate the column reflections into U, in place of a.
    for (int i = std::min(m, n); i >= 1; --i)
    {
        l = i + 1;
        g = w[i];
        for (int j = l; j <= n; ++j)
            a[i][j] = 0.0f;
        if (g != 0.0f)
        {
            g = 1.0f / g;
            for (int j = l; j <= n; ++j)
            {
                float dot = 0.0f;
                for (int k = l; k <= m; ++k)
                    dot += a[k][i] * a[k][j];
                // The divisor a[i][i] is the stored f - g times scale. It cannot vanish through
                // cancellation while g is nonzero, because the two terms have opposite signs.
                const float factor = (dot / a[i][i]) * g;
                for (int k = i; k <= m; ++k)
                    a[k][j] += factor * a[k][i];
            }
            for (int j = i; j <= m; ++j)
                a[j][i] *= g;
        }
        else
        {
            for (int j = i; j <= m; ++j)
                a[j][i] = 0.0f;
        }
        a[i][i] += 1.0f;
    }

    // 4. Diagonalise the bidiagonal form by implicitly shifted QR sweeps,
    //    one singular value at a time from the last.
    for (int k = n; k >= 1; --k)
    {
        for (int iteration = 1; iteration <= 30; ++iteration)
        {
            // Find the top l of the unreduced block ending at k. The
            // superdiagonal element 1 is always 0, so the scan stops at l = 1
            // whatever the values (NaN included).
            bool cancel = true;
            int top;
            for (top = k; top >= 1; --top)
            {
                // An element counts as zero when adding it to norm leaves the float unchanged.
                // With norm = 1, a value of 1e-8 is lost in rounding and splits the band, while
                // 1e-6 is not. For an all-zero matrix 0 + 0 == 0 holds, so each value converges at
                // once.
                if (top == 1 || std::fabs(superDiagonal[top]) + norm == norm)
                {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[top - 1]) + norm == norm)
                    break;
            }
            l = top;
            if (cancel)
            {
                // w[l - 1] is negligible: chase superDiagonal[l] out with
                // rotations from the left.
                const int nm = l - 1;
                float c = 0.0f, s = 1.0f;
                for (int i = l; i <= k; ++i)
                {
                    const float f = s * superDiagonal[i];
                    superDiagonal[i] = c * superDiagonal[i];
                    if (std::fabs(f) + norm == norm)
                        break;
                    const float gi = w[i];
                    float h = pythag(f, gi);
                    w[i] = h;
                    h = 1.0f / h;
                    c = gi * h;
                    s = -f * h;
                    RotateColumns(a, m, nm, i, c, s);
                }
            }

            // Must be read after the cancellation, which can change w[k].
            const float z = w[k];
            if (l == k)
            {
                // Converged: make the value non-negative.
                if (z < 0.0f)
                {
                    w[k] = -z;
                    for (int j = 1; j <= n; ++j)
                        v[j][k] = -v[j][k];
                }
                break;
            }
            // The last iteration only tests for convergence, so at most 29 sweeps are run per
            // value. A value kept here has not passed through the sign change above and may be
            // negative.
            if (iteration == 30)
            {
                if (failOnNoConvergence)
                    nrerrorPRAX("no convergence in 30 svdcmp iterations");
                break;
            }

            // Shift from the bottom 2 x 2 minor.
            float x = w[l];
            // With l < k the scan passed over w[l] to w[k - 1] and superDiagonal[l + 1] to
            // superDiagonal[k] without finding a negligible one, and the cancellation does not
            // reduce the magnitude of w. So x and y, both used as divisors below, are not zero.
            const int nm = k - 1;
            float y = w[nm];
            float gg = superDiagonal[nm];
            float h = superDiagonal[k];
            float f = ((y - z) * (y + z) + (gg - h) * (gg + h)) / (2.0f * h * y);
            gg = pythag(f, 1.0f);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(gg, f))) - h)) / x;

            // One QR sweep: rotations chase the bulge down the band.
            float c = 1.0f, s = 1.0f;
            // Each turn applies two rotations: the first acts on columns of the band and is
            // collected in v, the second acts on its rows and is collected in a. Applying each to
            // its own matrix keeps the product U W V-transpose equal to the input, up to rounding.
            for (int j = l; j <= nm; ++j)
            {
                const int i = j + 1;
                gg = superDiagonal[i];
                y = w[i];
                h = s * gg;
                gg = c * gg;
                float r = pythag(f, h);
                superDiagonal[j] = r;
                c = f / r;
                s = h / r;
                f = x * c + gg * s;
                gg = gg * c - x * s;
                h = y * s;
                y *= c;
                RotateColumns(v, n, j, i, c, s);
                r = pythag(f, h);
                w[j] = r;
                // With r = 0 any angle will do, so the c and s of the first rotation stay in force
                // and the division by zero is avoided.
                if (r != 0.0f)
                {
                    r = 1.0f / r;
                    c = f * r;
                    s = h * r;
                }
                f = c * gg + s * y;
                x = c * y - s * gg;
                RotateColumns(a, m, j, i, c, s);
            }
            // The first turn of the sweep wrote its r into element l, which lies outside the
            // block. Clearing it separates the block from the one above and, for l = 1, keeps the
            // zero that ends the scan.
            superDiagonal[l] = 0.0f;
            superDiagonal[k] = f;
            w[k] = x;
        }
    }
    free_vectorPRAX(superDiagonal, 1, n);
}

// Ends the process with one line naming the routine when a[1..m][1..n] holds
// a NaN or an infinity, on which a decomposition could only fail to converge.
void RequireFiniteMatrix(float** a, int m, int n, const char* routine)
{
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j)
            if (!std::isfinite(a[i][j]))
                ExitWithMessage(std::cerr, routine, ": the matrix holds a value that is not finite");
}

bool IsPowerOfTwo(long long n)
{
    // Subtracting 1 flips the lowest set bit and the bits under it, so only a single set bit
    // leaves nothing in common: 8 & 7 is 0, but 6 & 5 is 4. One passes; zero and negative numbers
    // fail the first test.
    return n >= 1 && (n & (n - 1)) == 0;
}

} // namespace

void svdcmpPRAX(float** a, int m, int n, float* w, float** v)
{
    // Checked before the decomposition because a is overwritten in place by U. On return w[1..n]
    // holds the singular values, in no particular order, and v holds V, not its transpose.
    RequireFiniteMatrix(a, m, n, "svdcmpPRAX");
    SingularValueDecomposition(a, m, n, w, v, true);
}

void svdcmp(float** a, int m, int n, float* w, float** v)
{
    // Unlike svdcmpPRAX, this neither tests the input for NaN or infinity nor stops when a value
    // fails to converge, so callers get whatever was reached.
    SingularValueDecomposition(a, m, n, w, v, false);
}

void four1(double* data, int nn, int isign)
{
    // No scaling is done here: a transform with isign 1 followed by one with -1 returns the data
    // multiplied by nn. The array is used from index 1 to 2 * nn.
    if (!IsPowerOfTwo(nn))
        nrerrorPRAX("four1: the number of points must be a power of 2");
    // Complex point p lives at data[2p + 1] (real) and data[2p + 2] (imaginary).
    double* re = data + 1;
    double* im = data + 2;

    // Bit-reversal permutation.
    for (long long p = 0, q = 0; p < nn; ++p)
    {
        // Swapping only when p < q exchanges each pair once; a second swap would undo the first.
        if (p < q)
        {
            std::swap(re[2 * p], re[2 * q]);
            std::swap(im[2 * p], im[2 * q]);
        }
        // Adds 1 to q with the carry running from the top bit downwards, so q stays the bit
        // reversal of p. For nn = 8, q runs 0, 4, 2, 6, 1, 5, 3, 7. After the last p the bit
        // reaches 0, which ends the loop.
        long long bit = nn >> 1;
        while (q & bit)
        {
            q ^= bit;
            bit >>= 1;
        }
        q |= bit;
    }

    // Butterflies of doubling length: X = E + t O, with the twiddle t taken
    // directly from its angle.
    const double twoPi = 6.28318530717959;
    // The 64-bit counter lets length double past the largest int power of 2, 1073741824, and still
    // end the loop.
    for (long long length = 2; length <= nn; length <<= 1)
    {
        const long long half = length / 2;
        const double angle = isign * (twoPi / static_cast<double>(length));
        for (long long k = 0; k < half; ++k)
        {
            const double tr = std::cos(angle * static_cast<double>(k));
            const double ti = std::sin(angle * static_cast<double>(k));
            for (long long start = 0; start < nn; start += length)
            {
                const long long e = 2 * (start + k), o = 2 * (start + k + half);
                const double oddRe = tr * re[o] - ti * im[o];
                const double oddIm = tr * im[o] + ti * re[o];
                // The odd element is written first because it needs the even element's old value.
                re[o] = re[e] - oddRe;
                im[o] = im[e] - oddIm;
                re[e] += oddRe;
                im[e] += oddIm;
            }
        }
    }
}

namespace
{

// The minimal-standard generator and its shuffle table.
const long kMultiplier = 16807;
const long kModulus = 2147483647;
const long kSchrageQuotient = 127773;
const long kSchrageRemainder = 2836;
const int kTableEntries = 32;
// Maps a generator value to a table index: the divisor is 1 + 2147483646 / 32 = 67108864, so the
// largest value, 2147483646, gives entry 31.
const long kTableDivisor = 1 + (kModulus - 1) / kTableEntries;
const float kLargestUniform = 1.0f - 1.2e-7f;

// Zero marks a table not yet filled. Generator values are at least 1, so it does not become zero
// again after the first fill. This state is shared by all callers of ran1, whichever idum they
// pass.
long shuffleOutput = 0;
long shuffleTable[kTableEntries];

bool haveSpareDeviate = false;
float spareDeviate = 0.0f;

// One step state = multiplier * state mod modulus, by Schrage's method. A
// state outside 1..modulus-1 is first brought into that range, so that the
// table never holds a value that would index outside it.
void ParkMillerStep(long* state)
{
    // For example, -5 becomes 2147483642, while 0 and the modulus itself become 1. Zero has to be
    // kept out because the recurrence would never leave it.
    if (*state < 1 || *state >= kModulus)
    {
        *state %= kModulus;
        if (*state < 1)
            *state = *state < 0 ? *state + kModulus : 1;
    }
    // Splitting the state by the quotient keeps the product within 32 bits: the remainder is at
    // most 127772, and 16807 * 127772 = 2147464004 is below the modulus. For state 282475249, k is
    // 2210 and the remainder 96919, giving 1628917633 - 6267560 = 1622650073.
    const long k = *state / kSchrageQuotient;
    *state = kMultiplier * (*state - k * kSchrageQuotient) - kSchrageRemainder * k;
    if (*state < 0)
        *state += kModulus;
}

} // namespace

float ran1(long* idum)
{
    // A caller seeds the sequence by passing zero or a negative number, whose magnitude becomes
    // the seed; zero and the lowest long become 1, the latter because it cannot be negated.
    // Afterwards idum carries the state and should be left alone between calls.
    if (*idum <= 0 || shuffleOutput == 0)
    {
        // Restart: 8 warm-up steps, then the table filled from entry 31 down.
        *idum = (*idum < 0 && *idum != std::numeric_limits<long>::min()) ? -*idum : 1;
        for (int j = kTableEntries + 7; j >= 0; --j)
        {
            ParkMillerStep(idum);
            if (j < kTableEntries)
                shuffleTable[j] = *idum;
        }
        shuffleOutput = shuffleTable[0];
    }
    ParkMillerStep(idum);
    // The previous output chooses which entry to hand out next, and the new state refills that
    // slot. This breaks up the correlation between successive generator values.
    const int entry = static_cast<int>(shuffleOutput / kTableDivisor);
    shuffleOutput = shuffleTable[entry];
    shuffleTable[entry] = *idum;
    // Values close to the modulus round to 1.0f as a float, so the cap keeps the result strictly
    // below 1. It also stays above 0.
    const float value = static_cast<float>(shuffleOutput * (1.0 / kModulus));
    return value > kLargestUniform ? kLargestUniform : value;
}

float gasdev(long* idum)
{
    // Each accepted pair yields two normal deviates, so every second call returns the stored one
    // without looking at idum. A reseeding request therefore takes effect only on a call that
    // draws a new pair.
    if (haveSpareDeviate)
    {
        haveSpareDeviate = false;
        return spareDeviate;
    }
    float v1, v2, r;
    do
    {
        v1 = 2.0f * ran1(idum) - 1.0f;
        v2 = 2.0f * ran1(idum) - 1.0f;
        // Only points strictly inside the unit circle are kept, about 79 percent of them. The
        // centre is rejected as well because log(r) / r is undefined there.
        r = v1 * v1 + v2 * v2;
    } while (r >= 1.0f || r == 0.0f);
    const float factor = static_cast<float>(std::sqrt(-2.0 * std::log(r) / r));
    spareDeviate = v1 * factor;
    haveSpareDeviate = true;
    return v2 * factor;
}

namespace
{

void RequireFftSize(int rows, int cols, const char* routine)
{
    if (!IsPowerOfTwo(rows) || !IsPowerOfTwo(cols))
    {
        const std::string message = std::string(routine) + ": the sizes must be powers of 2";
        nrerrorPRAX(message.c_str());
    }
}

} // namespace

void four2(double** fftr, double** ffti, double** rdata, double** idata, int rs, int cs, int isign)
{
    RequireFftSize(rs, cs, "four2");
    double* rowData = dvectorPRAX(1, 2 * cs);
    double* colData = dvectorPRAX(1, 2 * rs);
    // Holds the row transforms with two rows per input row: 2i - 1 for the real parts and 2i for
    // the imaginary parts. As the outputs are written only after all input has been read, they may
    // be the same arrays as the input.
    double** rowResults = dmatrixPRAX(1, 2 * rs, 1, cs);

    for (int i = 1; i <= rs; ++i)
    {
        for (int j = 1; j <= cs; ++j)
        {
            rowData[2 * j - 1] = rdata[i][j];
            rowData[2 * j] = idata[i][j];
        }
        four1(rowData, cs, isign);
        for (int j = 1; j <= cs; ++j)
        {
            rowResults[2 * i - 1][j] = rowData[2 * j - 1];
            rowResults[2 * i][j] = rowData[2 * j];
        }
    }
    for (int j = 1; j <= cs; ++j)
    {
        for (int i = 1; i <= rs; ++i)
        {
            colData[2 * i - 1] = rowResults[2 * i - 1][j];
            colData[2 * i] = rowResults[2 * i][j];
        }
        four1(colData, rs, isign);
        for (int i = 1; i <= rs; ++i)
        {
            fftr[i][j] = colData[2 * i - 1];
            ffti[i][j] = colData[2 * i];
        }
    }

    free_dmatrixPRAX(rowResults, 1, 2 * rs, 1, cs);
    free_dvectorPRAX(colData, 1, 2 * rs);
    free_dvectorPRAX(rowData, 1, 2 * cs);
}

namespace
{

void MatrixFft(MatrixPrax* Output_real, MatrixPrax* Output_imag, MatrixPrax* Input_real, MatrixPrax* Input_imag,
               int isign, const char* routine)
{
    const int xs = Input_real->height, ys = Input_real->width;
    if (!SameSize(Input_imag, Input_real) || !SameSize(Output_real, Input_real) ||
        !SameSize(Output_imag, Input_real))
    {
        const std::string message = std::string(routine) + ": matrix size not matching";
        nrerrorPRAX(message.c_str());
    }
    RequireFftSize(xs, ys, routine);

    // four2 works on one-based double arrays, so the zero-based matrices are copied in and out
    // with an index shift of one. The copies also allow an output matrix to be one of the inputs.
    double** inReal = dmatrixPRAX(1, xs, 1, ys);
    double** inImag = dmatrixPRAX(1, xs, 1, ys);
    double** outReal = dmatrixPRAX(1, xs, 1, ys);
    double** outImag = dmatrixPRAX(1, xs, 1, ys);
    for (int i = 0; i < xs; ++i)
        for (int j = 0; j < ys; ++j)
        {
            inReal[i + 1][j + 1] = Input_real->data[i][j];
            inImag[i + 1][j + 1] = Input_imag->data[i][j];
        }
    four2(outReal, outImag, inReal, inImag, xs, ys, isign);
    // The inverse is divided by the element count (a division by 1 is exact).
    const double divisor = isign == 1 ? 1.0 : static_cast<double>(xs) * ys;
    for (int i = 0; i < xs; ++i)
        for (int j = 0; j < ys; ++j)
        {
            Output_real->data[i][j] = outReal[i + 1][j + 1] / divisor;
            Output_imag->data[i][j] = outImag[i + 1][j + 1] / divisor;
        }
    free_dmatrixPRAX(outImag, 1, xs, 1, ys);
    free_dmatrixPRAX(outReal, 1, xs, 1, ys);
    free_dmatrixPRAX(inImag, 1, xs, 1, ys);
    free_dmatrixPRAX(inReal, 1, xs, 1, ys);
}

void PrintRows(float** mat, int rows, int cols)
{
    for (int k = 1; k <= rows; ++k)
    {
        for (int l = 1; l <= cols; ++l)
            std::printf("%12.3f ", mat[k][l]);
        std::printf("\n");
    }
}

} // namespace

void Mat_FFT2(MatrixPrax* Output_real, MatrixPrax* Output_imag, MatrixPrax* Input_real, MatrixPrax* Input_imag)
{
    MatrixFft(Output_real, Output_imag, Input_real, Input_imag, 1, "Mat_FFT2");
}

void Mat_IFFT2(MatrixPrax* Output_real, MatrixPrax* Output_imag, MatrixPrax* Input_real, MatrixPrax* Input_imag)
{
    // Undoes Mat_FFT2 up to rounding, because only this direction divides by the element count,
    // for instance by 32 for a 4 by 8 matrix.
    MatrixFft(Output_real, Output_imag, Input_real, Input_imag, -1, "Mat_IFFT2");
}

void Mat_Calculate_EigenVectors_EigenValues(MatrixPrax* C, float* EigenValue, MatrixPrax* EigenVector,
                                            int PRNorNOT)
{
    // The values come from a singular value decomposition, so they are not negative. They equal
    // the eigenvalues when C is symmetric and has no negative eigenvalue; for a symmetric C with
    // negative ones, their magnitudes are returned.
    const int mp = C->height, np = C->width;
    if (mp < np || EigenVector->height < np || EigenVector->width < np)
        nrerrorPRAX("Mat_Calculate_EigenVectors_EigenValues: matrix size not matching");

    float* w = vectorPRAX(1, np);
    float** u = matrixPRAX(1, mp, 1, np);
    float** v = matrixPRAX(1, np, 1, np);
    for (int k = 1; k <= mp; ++k)
        for (int l = 1; l <= np; ++l)
            u[k][l] = static_cast<float>(C->data[k - 1][l - 1]);
    RequireFiniteMatrix(u, mp, np, "Mat_Calculate_EigenVectors_EigenValues");

    const bool print = PRNorNOT == 1;
    if (print)
    {
        std::printf("\nCheck product against original matrix:\n");
        std::printf("Original matrix:\n");
        PrintRows(u, mp, np);
    }

    SingularValueDecomposition(u, mp, np, w, v, true); // u is checked above

    if (print)
    {
        std::printf("Product u*w*(v-transpose):\n");
        for (int k = 1; k <= mp; ++k)
        {
            for (int l = 1; l <= np; ++l)
            {
                // Rebuilds one element from the three factors. The matrix printed here should
                // agree with the original one printed above, up to rounding.
                float sum = 0.0f;
                for (int j = 1; j <= np; ++j)
                    sum += u[k][j] * w[j] * v[l][j];
                std::printf("%12.3f ", sum);
            }
            std::printf("\n");
        }
        std::printf("Decomposition matrices:\n");
        std::printf("Matrix u\n");
        PrintRows(u, mp, np);
        std::printf("Diagonal of matrix w\n");
        for (int k = 1; k <= np; ++k)
            std::printf("%12.3f ", w[k]);
        std::printf("\nMatrix v-transpose\n");
        for (int k = 1; k <= np; ++k)
        {
            for (int l = 1; l <= np; ++l)
                std::printf("%12.3f ", v[l][k]);
            std::printf("\n");
        }
    }

    // Values in decreasing order; among equal values the lowest index first.
    const float taken = -1000000.0f;
    // Selection by repeated scans: a used value is overwritten with a marker below the starting
    // threshold, so it cannot win again. For w = (2, 5, 3) the turns pick indices 2, 3 and 1, and
    // the columns of u are copied in that same order, keeping values and vectors paired.
    for (int k = 1; k <= np; ++k)
    {
        float largest = -100000.0f;
        int best = 0;
        for (int j = 1; j <= np; ++j)
            if (w[j] > largest)
            {
                largest = w[j];
                best = j;
            }
        // NaN values never compare greater: take the first one not yet taken.
        for (int j = 1; best == 0 && j <= np; ++j)
            if (w[j] != taken)
                best = j;
        EigenValue[k - 1] = w[best];
        for (int l = 1; l <= np; ++l)
            EigenVector->data[l - 1][k - 1] = u[l][best];
        w[best] = taken;
    }

    free_matrixPRAX(v, 1, np, 1, np);
    free_matrixPRAX(u, 1, mp, 1, np);
    free_vectorPRAX(w, 1, np);
}

void Mat_Inverse(MatrixPrax* A, MatrixPrax* B)
{
    // A square A is inverted directly. Otherwise B receives the left pseudo-inverse (AtA)^-1 At,
    // which needs linearly independent columns in A and therefore at least as many rows as
    // columns.
    const int H = A->height, W = A->width;
    if (H == W)
    {
        if (B->height != H || B->width != W)
            nrerrorPRAX("marix size not matching");
        float** a = matrixPRAX(1, H, 1, W);
        float** rightHandSide = matrixPRAX(1, H, 1, 1);
        for (int i = 1; i <= H; ++i)
        {
            for (int j = 1; j <= W; ++j)
                a[i][j] = static_cast<float>(A->data[i - 1][j - 1]);
            // gaussj is given one right-hand side, here the first column of A. Its solution is not
            // used; only the inverse left in a is copied out.
            rightHandSide[i][1] = static_cast<float>(A->data[i - 1][0]);
        }
        gaussj(a, H, rightHandSide, 1);
        for (int i = 0; i < H; ++i)
            for (int j = 0; j < W; ++j)
                B->data[i][j] = a[i + 1][j + 1];
        free_matrixPRAX(rightHandSide, 1, H, 1, 1);
        free_matrixPRAX(a, 1, H, 1, W);
        return;
    }

    // B takes the transposed shape: for a 3 by 2 matrix A, AtA is 2 by 2 and B must be 2 by 3.
    if (B->height != W || B->width != H)
        nrerrorPRAX("marix size not matching");
    MatrixPrax *At, *AtA, *AtAInv;
    CreateMatrix(&At, W, H);
    CreateMatrix(&AtA, W, W);
    CreateMatrix(&AtAInv, W, W);
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j)
            At->data[i][j] = A->data[j][i];
    std::printf("At\n");
    Mat_Print(At);
    std::printf("A\n");
    Mat_Print(A);
    Mat_A_equal_BxC(AtA, At, A);
    std::printf("AtA\n");
    Mat_Print(AtA);
    // AtA is square, so this call takes the direct branch and the recursion goes one level deep.
    // It works in float precision, and forming AtA squares the condition number of A, so nearly
    // dependent columns lose accuracy quickly.
    Mat_Inverse(AtA, AtAInv);
    std::printf("AtAI\n");
    Mat_Print(AtAInv);
    Mat_A_equal_BxC(B, AtAInv, At);
    FreeMatrix(AtAInv);
    FreeMatrix(AtA);
    FreeMatrix(At);
}

} // namespace ZRN
