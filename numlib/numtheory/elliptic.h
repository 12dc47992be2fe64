// Scalar kernels of the elliptic builtins. Each returns false when its
// iteration does not settle or m lies outside the range it serves.
#pragma once

// Complete integrals K(m) and E(m) for m <= 1 by the arithmetic-geometric
// mean (m < 0 by the imaginary-modulus transformation), to the tolerance
// tol; k or e may be null.
bool elliptic_ke(double m, double tol, double* k, double* e);
// Incomplete integrals F(phi, m) and E(phi, m) for every real m.
bool elliptic_f(double phi, double m, double* f);
bool elliptic_e(double phi, double m, double* e);
// Jacobi amplitude and sn, cn, dn for m in [0, 1] (any output may be null).
bool jacobi_elliptic(double* am, double* sn, double* cn, double* dn, double u, double m,
                     double tol);
