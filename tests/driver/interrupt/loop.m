% A pass of about a second in the sanitizer build, made of a few long calls.
z = ones(1, 2e6);
y = cumsum(z);
y = cumsum(z);
fprintf(2, 'ready\n');
while true
  y = cumsum(z); y = cumsum(z); y = cumsum(z); y = cumsum(z); y = cumsum(z);
end
