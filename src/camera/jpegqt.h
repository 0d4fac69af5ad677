#pragma once

// The photo encoder seen from Qt: the picture comes as a QImage, names and
// the comment as QString. The work is done by CodificadorJpeg.

#include "codificadorjpeg.h"

#include <QImage>
#include <QString>

class cJpeg {
public:
    // 1 to 100 (95 for photos); other values are ignored.
    void setQuality(int32_t vData) { nucleo_.setQuality(vData); }
    int32_t Quality() const { return nucleo_.Quality(); }
    // Errors: number 1 "Invalid Sampling Value".
    ErrorJpeg SetSamplingFrequencies(int32_t H1, int32_t V1, int32_t H2, int32_t V2, int32_t H3, int32_t V3)
    {
        return nucleo_.SetSamplingFrequencies(H1, V1, H2, V2, H3, V3);
    }
    // Samples the lWidth x lHeight area of `lHDC` at (lSrcLeft, lSrcTop);
    // pixels outside the picture are black. 0 done; 1 for a null picture, a
    // size below 1 or above 65535.
    int32_t SampleHDC(const QImage& lHDC, int32_t lWidth, int32_t lHeight, int32_t lSrcLeft, int32_t lSrcTop);
    // Stored as Windows-1252; at most 65533 characters ("Illegal Comment
    // Length").
    ErrorJpeg setComment(const QString& vData);
    QString Comment() const;
    // 0 written; 1 empty name; 2 a file of that name exists (nothing
    // written); 3 not written, the reason in UltimoError().
    int32_t SaveFile(const QString& FileName);
    const ErrorJpeg& UltimoError() const { return nucleo_.UltimoError(); }

    CodificadorJpeg& nucleo() { return nucleo_; }

private:
    CodificadorJpeg nucleo_;
};
