#include "ColourStage.h"
#include "VectorMaths.h"

#include "family/dsp/Biquad.h"
#include "family/dsp/DspGuards.h"

#include <algorithm>
#include <cmath>

void ColourStage::prepare (double fs) noexcept
{
    smoothCoeff = 1.0 - std::exp (-1.0 / (0.03 * fs));
    dcCoeff = std::exp (-family::biquad::twoPi * 8.0 / fs);
    colourSmoothed = lastColourTarget;
    driveSmoothed = lastDriveTarget;
    channel[0] = channel[1] = {};
}

void ColourStage::setAmount (float percent) noexcept
{
    amount = std::min (std::max (0.01f * percent, 0.0f), 1.0f);
}

void ColourStage::process (const float* applied, const float* gain, const float* const* in, float* const* out,
                           int channels, int n) noexcept
{
    // Drive k = 1 + 4Q + 2DQ and bias b = 0.2 Q from the smoothed Color Q and drive D.
    const double q = (double) amount;
    const double a = smoothCoeff;
    bool anyActive = false;

    for (int i = 0; i < n; ++i)
    {
        const double d = (double) std::min (applied[i] / 12.0f, 1.0f);
        colourSmoothed += a * (q - colourSmoothed);
        driveSmoothed += a * (d - driveSmoothed);
        active[i] = q >= 0.0001 || colourSmoothed >= 0.0001;
        anyActive |= active[i];
        drive[i] = 1.0 + 4.0 * colourSmoothed + 2.0 * driveSmoothed * colourSmoothed;
        bias[i] = (double) 0.2f * colourSmoothed;
        offset[i] = bias[i] * drive[i];
    }

    if (! anyActive)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < n; ++i)
                out[ch][i] = gain[i] * in[ch][i];

            if (n > 0)
                channel[ch].prevIn = (double) out[ch][n - 1];
        }

        return;
    }

    // tanh (b k), the offset the bias would cause.
    vecmath::tanh (offset, offset, n);

    for (int ch = 0; ch < channels; ++ch)
        saturate (channel[ch], gain, in[ch], out[ch], n);
}

void ColourStage::saturate (Channel& c, const float* gain, const float* in, float* out, int n) noexcept
{
    // Antiderivative anti-aliasing of tanh (k (v + b)) between the previous input and this one:
    // F = (ln cosh u - ln cosh u_p) / (u - u_p), with u = k (v + b) and u_p = k (v_p + b), and
    // y = (F - tanh (b k)) / k. ln cosh u = |u| + log1p (e^-2|u|) - ln 2, so the difference
    // is |u| - |u_p| + log ((1 + e^-2|u|) / (1 + e^-2|u_p|)): one logarithm, no overflow.
    double* ePrev = work + n;

    for (int i = 0; i < n; ++i)
    {
        v[i] = (double) (gain[i] * in[i]);
        const double previous = i > 0 ? v[i - 1] : c.prevIn;
        u[i] = drive[i] * (v[i] + bias[i]);
        uPrev[i] = drive[i] * (previous + bias[i]);
        work[i] = -2.0 * std::abs (u[i]);
        ePrev[i] = -2.0 * std::abs (uPrev[i]);
    }

    vecmath::exp (work, work, 2 * n);

    for (int i = 0; i < n; ++i)
        work[i] = (1.0 + work[i]) / (1.0 + ePrev[i]);

    vecmath::log (work, work, n);

    bool nearlyEqual = false;

    for (int i = 0; i < n; ++i)
    {
        const double du = u[i] - uPrev[i];
        y[i] = (std::abs (u[i]) - std::abs (uPrev[i]) + work[i] - offset[i] * du) / (du * drive[i]);
        nearlyEqual |= ! (std::abs (du) > 0.00001);
    }

    if (nearlyEqual)
    {
        // Two nearly equal arguments: the difference quotient is tanh of their midpoint.
        for (int i = 0; i < n; ++i)
            ePrev[i] = (u[i] + uPrev[i]) / 2.0;

        vecmath::tanh (ePrev, ePrev, n);

        for (int i = 0; i < n; ++i)
            if (! (std::abs (u[i] - uPrev[i]) > 0.00001))
                y[i] = (ePrev[i] - offset[i]) / drive[i];
    }

    // DC blocker; while the saturator is idle its states hold and the input passes.
    double yp = c.prevOut, hp = c.prevDc;
    const double R = dcCoeff;

    for (int i = 0; i < n; ++i)
    {
        if (active[i])
        {
            const double h = y[i] - yp + R * hp;
            yp = y[i];
            hp = h;
            out[i] = (float) h;
        }
        else
        {
            out[i] = (float) v[i];
        }
    }

    c.prevOut = yp;
    c.prevDc = hp;

    if (n > 0)
        c.prevIn = v[n - 1];
}

void ColourStage::endBlock (float appliedDb) noexcept
{
    lastColourTarget = (double) amount;
    lastDriveTarget = (double) std::min (appliedDb / 12.0f, 1.0f);

    // A NaN or Inf must not stay in the recursions.
    for (auto& c : channel)
        if (! family::allFinite (c.prevIn, c.prevOut, c.prevDc))
            c = {};

    if (! family::allFinite (colourSmoothed, driveSmoothed, lastDriveTarget))
    {
        colourSmoothed = lastColourTarget;
        driveSmoothed = lastDriveTarget = 0.0;
    }
}
