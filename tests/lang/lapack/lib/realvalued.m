function r = realvalued(x)
  % No element has an imaginary part.
  r = all(imag(x(:)) == 0);
endfunction
