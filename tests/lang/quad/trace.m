% quad's trace and integral's Display write a line per level that does not
% converge: level k with 2^(k-1) + 1 points and S(k); none for the last.
quad(@(x) x^2, 0, 1, [], 1);
integral(@(x) 1i*x^2, 0, 1, Display=true);
% A tolerance below sqrt(eps) is raised to it, with a warning.
assert(abs(quad(@(x) x^2, 0, 1, 1e-14) - 1/3) <= 1e-15)
